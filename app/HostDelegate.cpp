/*
 * Finds the script bundle's URL in two steps, turning to the packaged resource only when the
 * bridge's is null.
 */
#include "app/HostDelegate.h"

#include "Foundation/NSBundle.h"

namespace orvanta {

std::shared_ptr<NSURL> HostDelegate::sourceURLForBridge(const ScriptHostBridge& bridge) {
  if (auto url = bridge.bundleURL()) return url;
  return bundleURL();
}

std::shared_ptr<NSURL> HostDelegate::bundleURL() {
  return NSBundle::mainBundle()->URLForResource("main", "jsbundle");
}

}  // namespace orvanta
