#pragma once
// The factory-delegate base: the script host's default factory delegate, with the module bridge
// as the host's native modules.

#include "ScriptInterface/ScriptHostFactoryDelegate.h"

namespace orvanta {

class BridgeFactoryDelegate : public ScriptHostFactoryDelegate {
 public:
  std::shared_ptr<NativeModuleHost> createNativeModuleHost() override;
};

}  // namespace orvanta
