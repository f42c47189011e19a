// The simulated user's start: what the command line asks of it, checked before the application
// launches.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Dispatch/Dispatch.h"
#include "ProcessExit/ProcessExit.h"
#include "Foundation/AtomicFileWrite.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UILaunchArguments.h"
#include "simulator/FlowCarrier.h"
#include "simulator/SimulatedUser.h"

namespace orvanta {

namespace {

namespace fs = std::filesystem;

struct LaunchProblem {
  std::string line;
};

// Whether a file can be made in the folder: a probe made and removed again, since permissions
// alone do not tell (a read-only mount, a full quota).
bool canWriteIn(const fs::path& folder) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path probe = folder / hiddenTemporaryName("probe");
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  }
  return false;
}

fs::path screenshotFolder(const std::string& given) {
  std::error_code ec;
  const fs::path folder = fs::absolute(given, ec);
  if (ec) throw LaunchProblem{"--screenshots: cannot use that folder"};
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder) || !canWriteIn(folder))
    throw LaunchProblem{"--screenshots: cannot write in that folder"};
  return folder;
}

fs::path reportFile(const std::string& given) {
  std::error_code ec;
  const fs::path file = fs::absolute(given, ec);
  if (ec || file.filename().empty() || fs::is_directory(file))
    throw LaunchProblem{"--report: needs a file path, such as out/report.xml"};
  fs::create_directories(file.parent_path(), ec);
  if (ec || !fs::is_directory(file.parent_path()) || !canWriteIn(file.parent_path()))
    throw LaunchProblem{"--report: cannot write in the report's folder"};
  return file;
}

// What the flow's launchApp asks of the launch: an empty container, launch arguments.
void prepareLaunch(const Flow& flow, UIApplication& application) {
  if (flow.clearStateAtLaunch) {
    std::error_code ec;
    const fs::path container = NSFileManager::defaultManager().containerPath();
    for (const auto& entry : fs::directory_iterator(container, ec)) {
      fs::remove_all(entry.path(), ec);
      if (ec) throw LaunchProblem{"launchApp: cannot clear the app's data container"};
    }
  }
  for (const auto& [name, value] : flow.launchArguments)
    application.addLaunchOption({name}, NSString::stringWithString(value));
}

}  // namespace

void SimulatedUser::startForLaunch(const std::shared_ptr<UIApplication>& application) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  const auto& launch = application->launchArguments();
  Settings settings;
  settings.allowScriptErrors = launch.allowScriptErrors;
  try {
    if (launch.flow) settings.flow = Flow::load(*launch.flow, launch.flowEnvironment);
    if (settings.flow) prepareLaunch(*settings.flow, *application);
    // The simulated carrier is set up before anything can start a verification.
    if (settings.flow && settings.flow->carrier.IsMap())
      numberauth::NumberAuthCarrier::shared().configure(carrierFromFlow(settings.flow->carrier));
    if (launch.report) settings.report = reportFile(*launch.report);
    if (launch.screenshots) settings.screenshots = screenshotFolder(*launch.screenshots);
  } catch (const Flow::Error& error) {
    std::fprintf(stderr, "Orvanta: %s\n", error.what());
    return application->terminateWithStatus(2);
  } catch (const LaunchProblem& problem) {
    std::fprintf(stderr, "Orvanta: %s\n", problem.line.c_str());
    return application->terminateWithStatus(2);
  }
  auto user = std::make_shared<SimulatedUser>(std::move(settings));
  UISystemScreenUser::setCurrent(user);
  // A timeout or the memory cap asks for the end from another thread; the report says which, on
  // the step it cut short. Posted before the end itself is, so it is there when the report is
  // written.
  setProcessEndHook([weak = std::weak_ptr(user)](ProcessEndCause cause, int) {
    if (cause != ProcessEndCause::timeout && cause != ProcessEndCause::memoryCap) return;
    const char* reason = cause == ProcessEndCause::timeout
                             ? "the --timeout passed"
                             : "the script passed its memory cap and was ended";
    DispatchQueue::main()->async([weak, reason] {
      if (auto user = weak.lock()) user->runWillEndBecause(reason);
    });
  });
  application->addWillTerminateObserver([user] {
    user->runWillEnd();
    UISystemScreenUser::setCurrent(nullptr);
  });
  user->begin();
}

}  // namespace orvanta
