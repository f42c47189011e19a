#pragma once
// Where the shell begins: at launch it builds the script host around the host delegate, makes the
// main window and starts the script application "main"; afterwards it passes URL opens and user
// activities on to the subscribers and the script.

#include <memory>

#include "ModuleBridge/BridgeAppDelegate.h"
#include "ModuleBridge/BridgeFactoryDelegate.h"
#include "ScriptHost/ScriptHostFactory.h"
#include "UIKit/UIWindow.h"

namespace orvanta {

class AppDelegate : public BridgeAppDelegate {
 public:
  AppDelegate() = default;

  std::shared_ptr<UIWindow> window() const override { return window_; }
  void setWindow(std::shared_ptr<UIWindow> window) override { window_ = std::move(window); }
  virtual std::shared_ptr<BridgeFactoryDelegate> hostDelegate() const { return hostDelegate_; }
  virtual void setHostDelegate(std::shared_ptr<BridgeFactoryDelegate> delegate) {
    hostDelegate_ = std::move(delegate);
  }
  virtual std::shared_ptr<ScriptHostFactory> scriptHostFactory() const {
    return scriptHostFactory_;
  }
  virtual void setScriptHostFactory(std::shared_ptr<ScriptHostFactory> factory) {
    scriptHostFactory_ = std::move(factory);
  }

  bool application(const std::shared_ptr<UIApplication>& application,
                   const std::optional<UIApplicationLaunchOptions>& launchOptions) override;
  // A subscriber that takes the URL keeps it from the script.
  bool application(const std::shared_ptr<UIApplication>& application,
                   const std::shared_ptr<NSURL>& url,
                   const UIApplicationOpenURLOptions& options) override;
  // Both the script and the subscribers hear every user activity.
  bool application(const std::shared_ptr<UIApplication>& application,
                   const std::shared_ptr<NSUserActivity>& activity,
                   const UIUserActivityRestorationHandler& restorationHandler) override;

 private:
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<BridgeFactoryDelegate> hostDelegate_;
  std::shared_ptr<ScriptHostFactory> scriptHostFactory_;
};

}  // namespace orvanta
