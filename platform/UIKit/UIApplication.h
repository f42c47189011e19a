#pragma once
// The running application: its delegate, its one window scene, and the events the system sends
// it. UIApplicationMain makes it and runs it; code that runs without UIApplicationMain (tests of
// screens and modules) gets a plain application with its scene on first use of
// sharedApplication().

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSURL.h"
#include "Foundation/NSUserActivity.h"
#include "ProcessExit/ProcessExit.h"
#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIApplicationOpenURLOptionsKey.h"
#include "UIKit/UILaunchArguments.h"
#include "UIKit/UIResponder.h"

class UIWindow;
class UIWindowScene;

class UIApplication : public UIResponder {
 public:
  // Connects the application's one window scene.
  UIApplication();

  static std::shared_ptr<UIApplication> sharedApplication();

  // The application owns its delegate, since nothing else keeps the one UIApplicationMain makes.
  std::shared_ptr<UIApplicationDelegate> delegate() const;
  void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate);

  const std::vector<std::shared_ptr<UIWindowScene>>& connectedScenes() const;
  // The key window of the application's scene, or null.
  std::shared_ptr<UIWindow> keyWindow() const;

  // The command line as UIApplicationMain read it, once, for the layers above: empty for an
  // application that UIApplicationMain did not make.
  const UILaunchArguments& launchArguments() const;
  // Options the launch hands the delegate beside the URL it opens, set before the launch (a
  // flow's launch arguments). Main thread.
  void addLaunchOption(UIApplicationLaunchOptionsKey key, std::shared_ptr<NSObject> value);

  bool idleTimerDisabled() const;
  void setIdleTimerDisabled(bool disabled);

  // The system's side of events, callable from any thread. Each hands the event to the
  // delegate's handler on a later main-queue turn, then gives the handler's answer to the
  // completion (false when there is no delegate). Nothing happens when the application is gone by
  // then.
  void deliverOpenURL(std::shared_ptr<NSURL> url, UIApplicationOpenURLOptions options = {},
                      std::function<void(bool handled)> completion = nullptr);
  // Without a restoration handler the delegate gets one that ignores what it is given.
  void deliverUserActivity(std::shared_ptr<NSUserActivity> userActivity,
                           UIUserActivityRestorationHandler restorationHandler = nullptr,
                           std::function<void(bool handled)> completion = nullptr);

  // The events of a background URL session are waiting: hands them to the delegate on a later
  // main-queue turn. Callable from any thread.
  void deliverBackgroundURLSessionEvents(std::string identifier,
                                         std::function<void()> completionHandler);

  // Ends the run: on a later main-queue turn calls the delegate's applicationWillTerminate, then
  // each will-terminate observer in the order they were added, then makes UIApplicationMain
  // return the status. Callable from any thread; only the first call counts.
  void terminateWithStatus(int status) { terminateWithStatus(status, ProcessEndCause::requested); }
  // The same for an end with a cause of its own: this call alone, if it counts, first writes
  // `line` (when not empty) on standard error. Returns whether it counted. The cause sets how
  // long the process waits for the main thread to get to the end (ProcessExit).
  bool terminateWithStatus(int status, ProcessEndCause cause, const std::string& line = {});
  void addWillTerminateObserver(std::function<void()> observer);
  // For a will-terminate observer whose work the run cut short: a run that would have ended
  // with 0 ends with this status instead, so that success is never reported for unfinished work.
  // Main thread.
  void setUnfinishedWorkStatus(int status);

 private:
  friend int UIApplicationMain(int argc, char** argv, const char* principalClassName,
                               const char* delegateClassName);

  static void setSharedApplication(std::shared_ptr<UIApplication> application);
  void terminateNow(int status);
  std::optional<int> terminationStatus() const { return terminationStatus_; }

  std::shared_ptr<UIApplicationDelegate> delegate_;
  UIApplicationLaunchOptions addedLaunchOptions_;
  std::vector<std::shared_ptr<UIWindowScene>> scenes_;
  UILaunchArguments launchArguments_;
  bool idleTimerDisabled_ = false;
  std::vector<std::function<void()>> willTerminateObservers_;
  std::atomic<bool> terminationRequested_{false};  // the one field touched off the main thread
  std::optional<int> terminationStatus_;
  std::optional<int> unfinishedWorkStatus_;
};
