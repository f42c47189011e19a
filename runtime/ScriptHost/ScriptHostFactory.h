#pragma once
// Builds and starts the script host.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSObject.h"
#include "ScriptInterface/ScriptHostFactoryDelegate.h"
#include "ScriptInterface/ScriptRunObserver.h"

class UIWindow;

namespace orvanta {

class ScriptRuntime;
using ScriptLaunchOptions = std::map<std::string, std::shared_ptr<NSObject>>;

class ScriptHostFactory {
 public:
  // What the launch decided for the host; the application passes it down from its command line.
  struct Settings {
    std::optional<std::string> bundlePath;  // the bridge object's bundle location
    bool verbose = false;                   // the host's diagnostics on standard error
    // Hears the application start, the script's errors and its output; also a start the host
    // cannot make (no bundle, one that cannot be read or evaluated).
    std::weak_ptr<ScriptRunObserver> observer;
  };

  ScriptHostFactory(std::shared_ptr<ScriptHostFactoryDelegate> delegate, Settings settings);
  ~ScriptHostFactory();

  const std::shared_ptr<ScriptHostFactoryDelegate>& delegate() const { return delegate_; }

  // Starts the script host on its own thread and runs the registered application `moduleName`
  // in `window`: gives the window a root view controller for the script, makes it key and
  // visible, loads the bundle the delegate names and calls the application with
  // {launchOptions}. Main thread only. A bundle that cannot be found, read or parsed, or that
  // does not register the application, is reported in one line on standard error and ends the
  // application with status 2.
  void start(const std::string& moduleName, const std::shared_ptr<UIWindow>& window,
             const std::optional<ScriptLaunchOptions>& launchOptions);

 private:
  std::shared_ptr<ScriptHostFactoryDelegate> delegate_;
  const Settings settings_;
  std::shared_ptr<ScriptRuntime> runtime_;
};

}  // namespace orvanta
