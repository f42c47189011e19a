/*
 * Prefers the location set on the bridge and otherwise calls the virtual bundleURL(), so a
 * subclass can override just that fallback.
 */
#include "ScriptInterface/ScriptHostFactoryDelegate.h"

namespace orvanta {

std::shared_ptr<NSURL> ScriptHostFactoryDelegate::sourceURLForBridge(
    const ScriptHostBridge& bridge) {
  if (auto url = bridge.bundleURL()) return url;
  return bundleURL();
}

std::shared_ptr<NSURL> ScriptHostFactoryDelegate::bundleURL() {
  return nullptr;
}

std::shared_ptr<NativeModuleHost> ScriptHostFactoryDelegate::createNativeModuleHost() {
  return nullptr;
}

}  // namespace orvanta
