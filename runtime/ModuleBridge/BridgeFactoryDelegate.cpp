/*
 * Builds the host's modules from the provider createModulesProvider returns; a null one gives
 * none.
 */
#include "ModuleBridge/BridgeFactoryDelegate.h"

#include "ModuleBridge/ModuleBridge.h"

namespace orvanta {

std::shared_ptr<NativeModuleHost> BridgeFactoryDelegate::createNativeModuleHost() {
  return ModuleBridge::create(createModulesProvider());
}

}  // namespace orvanta
