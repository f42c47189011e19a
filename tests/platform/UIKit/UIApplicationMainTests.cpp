/*
 * Runs UIApplicationMain inside the test process with made-up command lines, then checks the
 * status it returns, the events a delegate saw and the text on standard error. A test fills the
 * global script and calls run(); the delegate, created from its class name, acts on script and
 * writes into record, which the test reads afterwards. SetUp resets both globals, so a test sets
 * its script between SetUp and run(). Runs that launch end by terminateWithStatus or by the
 * timeout, while refused command lines and classes return 2 with no event recorded.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "ProcessExit/ProcessExit.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIApplicationMain.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIScreen.h"

namespace {

// What the delegate below does and saw. UIApplicationMain makes the delegate by class name, so
// the test can reach it only through shared state.
struct Script {
  bool launchAnswer = true;
  bool terminateOnLaunch = true;  // else on the URL open, or never
  bool terminateOnURL = false;
  bool terminateFromAnotherThread = false;
  // Differs from the 1 of a timeout and the 2 of a refused command line, so a returned 7 shows
  // that the script ended the run.
  int status = 7;
};
struct Record {
  std::vector<std::string> events;
  std::optional<UIApplicationLaunchOptions> launchOptions;
  std::shared_ptr<NSURL> openedURL;
  // Starts at a count no test expects, so an open that was not delivered can't pass for one with
  // empty options, which records 0.
  size_t openOptionCount = 99;
  CGRect screenBounds;
  CGFloat screenScale = 0;
};
Script script;
Record record;

// Twice, as when a timeout races the script's own exit: only the first call counts.
void terminate(const std::shared_ptr<UIApplication>& app) {
  // The status is copied into the closure, so the other thread doesn't read the global script. If
  // the second call won, run() would return 99.
  auto twice = [app, status = script.status] {
    app->terminateWithStatus(status);
    app->terminateWithStatus(99);
  };
  if (script.terminateFromAnotherThread) {
    // The join blocks the launch handler until both calls have returned, so terminateWithStatus
    // must not wait for the main thread here.
    std::thread(twice).join();
  } else {
    twice();
  }
}

}  // namespace

// The using-declaration keeps the base's other application overloads visible, which the two
// overrides would otherwise hide.
class UIKitTestsAppDelegate : public UIResponder, public UIApplicationDelegate {
 public:
  using UIApplicationDelegate::application;
  bool application(const std::shared_ptr<UIApplication>& app,
                   const std::optional<UIApplicationLaunchOptions>& options) override {
    record.events.push_back("launch");
    record.launchOptions = options;
    record.screenBounds = UIScreen::mainScreen()->bounds();
    record.screenScale = UIScreen::mainScreen()->scale();
    EXPECT_EQ(UIApplication::sharedApplication(), app);
    // Registered during launch so that the recorded order shows the observers running after
    // applicationWillTerminate, in the order they were added.
    app->addWillTerminateObserver([] { record.events.push_back("observer 1"); });
    app->addWillTerminateObserver([] { record.events.push_back("observer 2"); });
    if (script.terminateOnLaunch) terminate(app);
    return script.launchAnswer;
  }
  bool application(const std::shared_ptr<UIApplication>& app, const std::shared_ptr<NSURL>& url,
                   const UIApplicationOpenURLOptions& options) override {
    record.events.push_back("open URL");
    record.openedURL = url;
    record.openOptionCount = options.size();
    if (script.terminateOnURL) terminate(app);
    return true;
  }
  void applicationWillTerminate(const std::shared_ptr<UIApplication>&) override {
    record.events.push_back("will terminate");
  }
};
NS_REGISTER_CLASS(UIKitTestsAppDelegate);

// Registered, so the lookup by name finds it, but it lacks the delegate interface. That gives a
// different error line from an unknown name.
class UIKitTestsNotADelegate : public NSObject {};
NS_REGISTER_CLASS(UIKitTestsNotADelegate);

namespace {

class UIApplicationMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    script = {};
    record = {};
  }
  // A run with --screen changes the main screen's profile, which outlives the run. Without this
  // reset a later test expecting 390 × 844 at scale 3 would depend on test order.
  void TearDown() override { UIScreen::mainScreen()->setProfile(UIScreen::defaultProfile); }

  static int run(std::vector<std::string> arguments,
                 const char* delegateClass = "UIKitTestsAppDelegate") {
    arguments.insert(arguments.begin(), "Orvanta");
    // A guard so that a fault fails the test instead of hanging it.
    if (std::find(arguments.begin(), arguments.end(), "--timeout") == arguments.end()) {
      arguments.push_back("--timeout");
      arguments.push_back("10");
    }
    // The pointers are taken after the last insertion, since growing the vector could move the
    // strings and leave them dangling. For run({}) there are three arguments, so argc is 3 and
    // argv has four entries with the closing null. The by-value parameter keeps the strings alive
    // until UIApplicationMain returns.
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    return UIApplicationMain(static_cast<int>(arguments.size()), argv.data(), nullptr,
                             delegateClass);
  }
};

TEST_F(UIApplicationMainTest, LaunchesWithoutOptionsAndReturnsTheTerminationStatus) {
  script.terminateFromAnotherThread = true;
  EXPECT_EQ(run({}), 7);
  EXPECT_FALSE(record.launchOptions.has_value());
  // Comparing the whole list also shows that the doubled terminate call notifies the delegate and
  // the observers once.
  EXPECT_EQ(record.events,
            (std::vector<std::string>{"launch", "will terminate", "observer 1", "observer 2"}));
  EXPECT_EQ(record.screenBounds, CGRectMake(0, 0, 390, 844));
  EXPECT_EQ(record.screenScale, 3);
}

TEST_F(UIApplicationMainTest, OpenURLLaunchesWithTheURLThenDeliversItAsAnOpen) {
  script.terminateOnLaunch = false;
  script.terminateOnURL = true;
  script.status = 0;
  EXPECT_EQ(run({"--open-url", "orvanta://invite/42", "--screen", "320x568@2"}), 0);
  EXPECT_EQ(record.events, (std::vector<std::string>{"launch", "open URL", "will terminate",
                                                     "observer 1", "observer 2"}));
  ASSERT_TRUE(record.launchOptions.has_value());
  ASSERT_EQ(record.launchOptions->size(), 1u);
  auto url =
      std::dynamic_pointer_cast<NSURL>(record.launchOptions->at(UIApplicationLaunchOptionsURLKey));
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->absoluteString(), "orvanta://invite/42");
  // Compares pointers, so the launch options and the open call must carry the same NSURL object,
  // not two equal ones.
  EXPECT_EQ(record.openedURL, url);
  EXPECT_EQ(record.openOptionCount, 0u);
  EXPECT_EQ(record.screenBounds, CGRectMake(0, 0, 320, 568));
  EXPECT_EQ(record.screenScale, 2);
}

TEST_F(UIApplicationMainTest, ALaunchHandlerThatAnswersFalseGetsNoURLOpen) {
  script.launchAnswer = false;
  // terminateOnLaunch is still true, so the run ends with 7 rather than waiting for an open.
  EXPECT_EQ(run({"--open-url", "orvanta://invite/42"}), 7);
  EXPECT_EQ(record.events.front(), "launch");
  EXPECT_EQ(std::count(record.events.begin(), record.events.end(), "open URL"), 0);
}

// The end hook hears of the timeout, for a report to mark where the run was.
TEST_F(UIApplicationMainTest, TimeoutEndsTheRunWithStatusOne) {
  // terminateOnURL is false by default, so nothing but the timeout ends this run.
  script.terminateOnLaunch = false;
  std::vector<std::pair<ProcessEndCause, int>> ends;
  setProcessEndHook([&](ProcessEndCause cause, int status) { ends.emplace_back(cause, status); });
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--timeout", "0.05"}), 1);
  // The hook holds a reference to the local ends, so it must be removed before this test returns.
  setProcessEndHook(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Orvanta: timed out after 0.05 s\n");
  EXPECT_EQ(record.events,
            (std::vector<std::string>{"launch", "will terminate", "observer 1", "observer 2"}));
  EXPECT_EQ(ends, (std::vector<std::pair<ProcessEndCause, int>>{{ProcessEndCause::timeout, 1}}));
}

TEST_F(UIApplicationMainTest, BadCommandLinesAndClassesReturnTwoWithOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    const char* delegateClass;
    std::string line;
  } cases[] = {
      {{},
       "NoSuchDelegate",
       "Orvanta: no class named NoSuchDelegate to be the application delegate\n"},
      {{},
       "UIKitTestsNotADelegate",
       "Orvanta: class UIKitTestsNotADelegate is not a UIApplicationDelegate\n"},
      {{}, nullptr, "Orvanta: no application delegate class given\n"},
      {{"--frobnicate"}, "UIKitTestsAppDelegate", "Orvanta: unknown option --frobnicate\n"},
      {{"--screen", "big"}, "UIKitTestsAppDelegate", "Orvanta: option --screen takes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(c.arguments, c.delegateClass), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    // Finding the text at position 0 is a starts-with test. The --screen case gives just the start
    // of its line, and the newline count below still holds the output to one line.
    EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_TRUE(record.events.empty());
  }
}

// Without --data-dir the container comes from the environment, which must name a folder of the
// user's own by an absolute path.
TEST_F(UIApplicationMainTest, AnEnvironmentWithNoUsableDataFolderNeedsDataDir) {
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  // The values are copied into strings because setenv and unsetenv may invalidate what getenv
  // returned. An empty optional marks a variable that was unset, so it is unset again rather than
  // set to an empty string.
  std::vector<Saved> saved;
  for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
    const char* value = std::getenv(name);
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  struct Case {
    const char* home;
    const char* xdg;
    std::string line;
  } cases[] = {
      {nullptr, nullptr, "Orvanta: neither HOME nor XDG_DATA_HOME is set; give --data-dir\n"},
      {"/home/someone", "relative/data",
       "Orvanta: XDG_DATA_HOME is not an absolute path; give --data-dir\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg, 1) : ::unsetenv("XDG_DATA_HOME");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_TRUE(record.events.empty());
  }
  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  const std::string folder = std::filesystem::temp_directory_path() / "orvanta-data-dir-test";
  script.terminateOnLaunch = true;
  EXPECT_EQ(run({"--data-dir", folder}), 7) << "a data folder given needs no environment";
  // The checks above are EXPECTs, which carry on after a failure, so the environment is still
  // restored.
  for (const auto& [name, value] : saved)
    value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
}

}  // namespace
