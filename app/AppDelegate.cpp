/*
 * Answers the three application callbacks declared in the header. Launch builds the delegate,
 * factory and window, starts the script in that window, and only then tells the subscribers, whose
 * answer becomes the launch result. The later callbacks combine the subscribers' and the script's
 * answers into one.
 */
#include "app/AppDelegate.h"

#include "ModuleBridge/AppDelegateSubscriberManager.h"
#include "ScriptHost/LinkingHandler.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISystemScreenUser.h"
#include "app/HostDelegate.h"

namespace orvanta {

// UIApplicationMain is given this class as the string "AppDelegate" in main, so the registered
// name must match it.
NS_REGISTER_CLASS(AppDelegate);

bool AppDelegate::application(const std::shared_ptr<UIApplication>& application,
                              const std::optional<UIApplicationLaunchOptions>& launchOptions) {
  const auto& launch = application->launchArguments();
  auto delegate = std::make_shared<HostDelegate>();
  // Whoever plays the person at the device (the simulated user) also hears how the script runs.
  auto observer = std::dynamic_pointer_cast<ScriptRunObserver>(UISystemScreenUser::current());
  // The cast leaves observer null when the current user is absent or is no ScriptRunObserver.
  auto factory = std::make_shared<ScriptHostFactory>(
      delegate, ScriptHostFactory::Settings{launch.bundle, launch.verbose, observer});
  delegate->setDependencyProvider(std::make_shared<DependencyProvider>());
  setHostDelegate(delegate);
  setScriptHostFactory(factory);
  setWindow(UIWindow::initWithFrame(UIScreen::mainScreen()->bounds()));

  // Stays empty when the system passed no options, which keeps that case distinct from an empty
  // set.
  std::optional<ScriptLaunchOptions> options;
  if (launchOptions) {
    options.emplace();
    for (const auto& [key, value] : *launchOptions) options->emplace(key.rawValue, value);
  }
  factory->start("main", window(), options);

  return AppDelegateSubscriberManager::application(application, launchOptions);
}

bool AppDelegate::application(const std::shared_ptr<UIApplication>& application,
                              const std::shared_ptr<NSURL>& url,
                              const UIApplicationOpenURLOptions& options) {
  if (AppDelegateSubscriberManager::application(application, url, options)) return true;
  return LinkingHandler::application(application, url, options);
}

bool AppDelegate::application(const std::shared_ptr<UIApplication>& application,
                              const std::shared_ptr<NSUserActivity>& activity,
                              const UIUserActivityRestorationHandler& restorationHandler) {
  // Both calls run before the results are joined; written inside the ||, a true from the script
  // would skip the subscribers.
  const bool linked = LinkingHandler::application(application, activity, restorationHandler);
  const bool subscribed =
      AppDelegateSubscriberManager::application(application, activity, restorationHandler);
  return linked || subscribed;
}

}  // namespace orvanta
