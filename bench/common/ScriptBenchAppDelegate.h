#pragma once
// The application delegate of the benchmarks that run a bundle in the real script host: it starts
// "main" in a window of the screen's size with the launch's bundle and nothing else. A benchmark
// registers it with NS_REGISTER_CLASS(ScriptBenchAppDelegate) beside its own modules provider.

#include <memory>
#include <optional>

#include "ModuleBridge/BridgeAppDelegate.h"
#include "ModuleBridge/BridgeFactoryDelegate.h"
#include "ScriptHost/ScriptHostFactory.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace orvanta {

class ScriptBenchAppDelegate : public BridgeAppDelegate {
 public:
  using BridgeAppDelegate::application;
  bool application(const std::shared_ptr<UIApplication>& application,
                   const std::optional<UIApplicationLaunchOptions>&) override {
    const auto& launch = application->launchArguments();
    factory_ = std::make_shared<ScriptHostFactory>(
        std::make_shared<BridgeFactoryDelegate>(),
        ScriptHostFactory::Settings{launch.bundle, launch.verbose, {}});
    window_ = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    factory_->start("main", window_, std::nullopt);
    return true;
  }

 private:
  std::shared_ptr<ScriptHostFactory> factory_;
  std::shared_ptr<UIWindow> window_;
};

}  // namespace orvanta
