/*
 * Takes the process from its command line to its exit status. Settings from the arguments are
 * applied first, then the application and delegate are made and published, and the launch is
 * queued as a main-queue block that runs once the run loop starts. The timeout and the launch
 * block hold the application weakly, so the strong reference in UIApplicationMain and the shared
 * slot decide how long it lives. After the loop stops, the status is read from the application
 * before the slot is cleared.
 */
#include "UIKit/UIApplicationMain.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSProcessInfo.h"
#include "ProcessExit/DeadlineTimer.h"
#include "ProcessExit/ProcessExit.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UILaunchArguments.h"
#include "UIKit/UIScreen.h"

namespace {

void fail(const std::string& message) {
  std::fprintf(stderr, "Orvanta: %s\n", message.c_str());
}

// Returns null after reporting the reason, so the caller only has to turn null into status 2.
std::shared_ptr<UIApplication> makeApplication(const char* principalClassName) {
  if (!principalClassName) return std::make_shared<UIApplication>();
  auto object = NSCreateInstanceOfClass(principalClassName);
  if (!object) {
    fail(std::string("no class named ") + principalClassName + " to run as the application");
    return nullptr;
  }
  auto application = std::dynamic_pointer_cast<UIApplication>(object);
  if (!application) fail(std::string("class ") + principalClassName + " is not a UIApplication");
  return application;
}

std::shared_ptr<UIApplicationDelegate> makeDelegate(const char* delegateClassName) {
  if (!delegateClassName) {
    fail("no application delegate class given");
    return nullptr;
  }
  auto object = NSCreateInstanceOfClass(delegateClassName);
  if (!object) {
    fail(std::string("no class named ") + delegateClassName + " to be the application delegate");
    return nullptr;
  }
  // The cast result shares ownership with object, so the delegate stays alive when this local
  // goes; a class of another type gives null.
  auto delegate = std::dynamic_pointer_cast<UIApplicationDelegate>(object);
  if (!delegate)
    fail(std::string("class ") + delegateClassName + " is not a UIApplicationDelegate");
  return delegate;
}

}  // namespace

int UIApplicationMain(int argc, char** argv, const char* principalClassName,
                      const char* delegateClassName) {
  // Must come first: the UIApplication constructor and setters below assert that they run on the
  // main thread.
  RunLoop::adoptCurrentThreadAsMain();
  std::vector<std::string> arguments;
  // Stops at argc, at a null argv or at a null entry, whichever comes first, as building a string
  // from a null pointer is undefined.
  for (int i = 0; i < argc && argv && argv[i]; ++i) arguments.emplace_back(argv[i]);
  NSProcessInfo::processInfo().setArguments(arguments);

  UILaunchArguments launch;
  try {
    launch = UILaunchArguments::parse(arguments);
  } catch (const UILaunchArguments::Error& error) {
    fail(error.what());
    return 2;
  }
  // Both end the run before any application exists; help wins when both are given.
  if (launch.help || launch.version) {
    const std::string text =
        launch.help ? UILaunchArguments::helpText() : UILaunchArguments::versionText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Output is buffered, so a failed write may show only at the flush, which then gives status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (launch.dataDir) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(*launch.dataDir, ec);
    // Made absolute so that a later change of working directory does not move the container; if
    // that fails, the path is used as given.
    NSFileManager::defaultManager().setContainerPath(ec ? *launch.dataDir : absolute.string());
  } else {
    std::string problem;
    // The environment is consulted only without a data directory option, so a bad value there
    // cannot fail a run that names its own.
    if (!NSFileManager::containerFromEnvironment(problem)) {
      fail(problem);
      return 2;
    }
  }
  if (launch.screen) {
    const auto& screen = UIScreen::mainScreen();
    // A copy is edited and set back, so whatever the option leaves out, such as the scale, keeps
    // its value. This precedes makeApplication, whose constructor creates the scene.
    auto profile = screen->profile();
    profile.size = {launch.screen->width, launch.screen->height};
    if (launch.screen->scale) profile.scale = *launch.screen->scale;
    screen->setProfile(profile);
  }

  auto application = makeApplication(principalClassName);
  if (!application) return 2;
  auto delegate = makeDelegate(delegateClassName);
  if (!delegate) return 2;
  application->launchArguments_ = launch;
  application->setDelegate(std::move(delegate));
  UIApplication::setSharedApplication(application);
  const std::weak_ptr<UIApplication> weak = application;

  // On a thread of its own: a main thread that is busy or blocked does not hold it.
  std::optional<DeadlineTimer> timeout;
  if (launch.timeoutSeconds) {
    const double seconds = *launch.timeoutSeconds;
    // The cast is explicit because fractional seconds do not convert implicitly to whole clock
    // ticks; on a nanosecond clock 1.5 becomes 1500000000.
    timeout.emplace(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(seconds)),
                    [weak, seconds] {
                      auto app = weak.lock();
                      if (!app) return;
                      char line[96];
                      std::snprintf(line, sizeof line, "Orvanta: timed out after %.15g s", seconds);
                      // Has no effect if another end was claimed first: the flag makes this call
                      // return without writing the line.
                      app->terminateWithStatus(1, ProcessEndCause::timeout, line);
                    });
  }

  DispatchQueue::main()->async([weak, url = launch.openURL] {
    auto app = weak.lock();
    // Whatever ended the run on the first turn (a flow that cannot run, say) ended it before
    // launch.
    if (!app || app->terminationRequested_) return;
    std::optional<UIApplicationLaunchOptions> options;
    // The options stay absent when there is neither a URL nor an added option. With a URL they
    // always exist, so the dereference below is valid, and the URL replaces an added value under
    // its key.
    if (url || !app->addedLaunchOptions_.empty()) options = app->addedLaunchOptions_;
    if (url) (*options)[UIApplicationLaunchOptionsURLKey] = url;
    auto appDelegate = app->delegate();
    const bool launched = !appDelegate || appDelegate->application(app, options);
    // This queues a further block, so the open reaches the delegate after the launch handler has
    // returned.
    if (url && launched) app->deliverOpenURL(url);
  });

  RunLoop::run();

  timeout.reset();
  // No status is recorded when the loop was stopped without terminateNow, which counts as 0.
  const int status = application->terminationStatus().value_or(0);
  // Threads still running may be inside libraries whose exit handlers would tear them down.
  finishProcessExit(status);
  // Drops the slot's reference, leaving the local one to go on return.
  UIApplication::setSharedApplication(nullptr);
  return status;
}
