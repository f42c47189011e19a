#pragma once
// The script host's bridge object: what a running host knows about itself before it loads code.

#include <memory>

#include "Foundation/NSURL.h"

namespace orvanta {

class ScriptHostBridge {
 public:
  // The bundle location the host was given at start (the launch's --bundle), if any.
  std::shared_ptr<NSURL> bundleURL() const { return bundleURL_; }
  void setBundleURL(std::shared_ptr<NSURL> url) { bundleURL_ = std::move(url); }

 private:
  std::shared_ptr<NSURL> bundleURL_;
};

}  // namespace orvanta
