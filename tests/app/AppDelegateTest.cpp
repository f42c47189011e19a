/*
 * Checks how the app delegate passes on URLs, user activities, background session events and
 * launches, partly by calling it in this process and partly by running the app and reading its
 * status and output. In the in-process tests a recording subscriber and a linking observer append
 * to one global list, so the order between the two can be compared. The fixture empties that list
 * and resets the shared subscriber before each test, and removes the observer afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/AppDelegateSubscriberManager.h"
#include "RunApp.h"
#include "ScriptHost/LinkingHandler.h"
#include "UIKit/UIApplicationMain.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "app/AppDelegate.h"
#include "modules/FileSystem/FileSystemBackgroundTransferHandler.h"

namespace orvanta {
namespace {

// Written by both the subscriber and the linking observer. Tests that loop over cases must clear
// it for each case, because SetUp does so only once per test.
std::vector<std::string> calls;

// Records what the subscriber manager passes on, and answers as told.
class RecordingSubscriber : public AppDelegateSubscriber {
 public:
  bool application(const std::shared_ptr<UIApplication>& app,
                   const std::optional<UIApplicationLaunchOptions>& options) override {
    calls.push_back(options ? "launch with " + std::to_string(options->size()) + " options"
                            : "launch without options");
    if (onLaunch) onLaunch(app);
    // The launch answer is fixed; the answer field below steers only the URL and activity
    // overloads.
    return false;
  }
  bool application(const std::shared_ptr<UIApplication>&, const std::shared_ptr<NSURL>& url,
                   const UIApplicationOpenURLOptions&) override {
    calls.push_back("subscriber url " + url->absoluteString());
    return answer;
  }
  bool application(const std::shared_ptr<UIApplication>&,
                   const std::shared_ptr<NSUserActivity>& activity,
                   const UIUserActivityRestorationHandler& restore) override {
    calls.push_back("subscriber activity " + activity->webpageURL()->absoluteString());
    // Calling the handler with no objects lets a test count the calls and so see that its own
    // handler came through.
    restore(std::nullopt);
    return answer;
  }
  bool answer = false;
  // Runs inside the launch callback, after the launch line is recorded. An empty function means
  // that nothing more happens.
  std::function<void(const std::shared_ptr<UIApplication>&)> onLaunch;
};

class AppDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    calls.clear();
    // Subscribers stay registered for the process, so the tests share one and reset it.
    static const auto shared = [] {
      // The static is initialised by the first SetUp only, so the subscriber is registered once
      // however many tests run. Registering one per test would make each event appear several
      // times in calls.
      auto s = std::make_shared<RecordingSubscriber>();
      AppDelegateSubscriberManager::registerSubscriber(s);
      return s;
    }();
    subscriber_ = shared;
    subscriber_->answer = false;
    // The hook set by launch() refers to that function's local variables, so it must not survive
    // into another test.
    subscriber_->onLaunch = nullptr;
    // The observer captures this fixture and reads linkingAnswer_ when it is called, so a test can
    // change the answer between cases without registering again.
    linkingToken_ = LinkingHandler::addObserver([this](const std::shared_ptr<NSURL>& url) {
      calls.push_back("linking " + url->absoluteString());
      return linkingAnswer_;
    });
  }
  // The observer holds a raw pointer to the fixture, so it has to go before the fixture is
  // destroyed.
  void TearDown() override { LinkingHandler::removeObserver(linkingToken_); }

  std::shared_ptr<RecordingSubscriber> subscriber_;
  bool linkingAnswer_ = false;
  int linkingToken_ = 0;
};

TEST_F(AppDelegateTest, UrlOpenAsksSubscribersFirstAndTheScriptOnlyWhenNoneTookIt) {
  struct Case {
    bool subscriber, linking, result;
    std::vector<std::string> calls;
  };
  const std::string u = "orvanta://open/1";
  // In the first row the script would also accept the URL, yet no linking line is expected: the
  // subscriber's yes ends the search. In the other two rows the script is asked second, and its
  // answer becomes the result.
  const Case cases[] = {
      {true, true, true, {"subscriber url " + u}},
      {false, true, true, {"subscriber url " + u, "linking " + u}},
      {false, false, false, {"subscriber url " + u, "linking " + u}},
  };
  auto delegate = std::make_shared<AppDelegate>();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.subscriber << c.linking);
    calls.clear();
    subscriber_->answer = c.subscriber;
    linkingAnswer_ = c.linking;
    EXPECT_EQ(delegate->application(UIApplication::sharedApplication(), NSURL::URLWithString(u),
                                    UIApplicationOpenURLOptions{}),
              c.result);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(AppDelegateTest, UserActivityReachesTheScriptThenEverySubscriber) {
  struct Case {
    bool subscriber, linking, result;
  };
  // Here one yes is enough for a true result, but it stops nobody from being asked. The first row
  // has only the script accepting, the second only the subscriber, and all three rows expect the
  // same two calls.
  const Case cases[] = {{false, true, true}, {true, false, true}, {false, false, false}};
  const std::string u = "https://orvanta.example/item/7";
  auto activity = std::make_shared<NSUserActivity>(NSUserActivityTypeBrowsingWeb);
  activity->setWebpageURL(NSURL::URLWithString(u));
  auto delegate = std::make_shared<AppDelegate>();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.subscriber << c.linking);
    calls.clear();
    subscriber_->answer = c.subscriber;
    linkingAnswer_ = c.linking;
    int restored = 0;
    EXPECT_EQ(delegate->application(UIApplication::sharedApplication(), activity,
                                    [&](auto) { ++restored; }),
              c.result);
    EXPECT_EQ(calls, (std::vector<std::string>{"linking " + u, "subscriber activity " + u}));
    // The subscriber got the very handler UIKit supplied.
    EXPECT_EQ(restored, 1);
  }
}

TEST_F(AppDelegateTest, BackgroundSessionEventsWaitForTheFileSystemHandler) {
  auto app = UIApplication::sharedApplication();
  app->setDelegate(std::make_shared<AppDelegate>());
  int completed = 0;
  app->deliverBackgroundURLSessionEvents("uploads", [&] { ++completed; });
  ASSERT_TRUE(RunLoop::runUntil([&] { return calls.empty(); }, std::chrono::seconds(1)));
  // The condition is never met, so this runs the main loop for the full 20 ms and gives queued
  // work the chance to call the completion too early.
  RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(completed, 0);  // the file-system handler keeps it while its session runs

  std::shared_ptr<FileSystemBackgroundTransferHandler> handler;
  // The handler is looked up among the registered subscribers because the events were delivered to
  // that instance; a new one would hold no completion for "uploads".
  for (const auto& s : AppDelegateSubscriberManager::subscribers())
    if (auto h = std::dynamic_pointer_cast<FileSystemBackgroundTransferHandler>(s)) handler = h;
  ASSERT_NE(handler, nullptr);
  handler->backgroundSessionDidFinishEvents("uploads");
  EXPECT_EQ(completed, 1);
  // The shared application outlives this test, so the delegate is taken off again.
  app->setDelegate(nullptr);
}

// Runs the real application entry in this process and looks at the delegate when the subscriber
// manager hears the launch, which is the launch handler's last step.
struct LaunchSnapshot {
  // All three start as false, so a launch in which the hook never ran fails the checks instead of
  // passing unnoticed.
  bool windowIsKey = false;
  bool frameIsScreen = false;
  bool hasScriptRoot = false;
};

// Writes a small bundle to a temporary folder, installs a launch hook and enters
// UIApplicationMain. The hook fills the snapshot and then ends the application, which is what lets
// UIApplicationMain return here. Extra arguments go after the bundle and data folder options.
LaunchSnapshot launch(std::shared_ptr<RecordingSubscriber> subscriber,
                      std::vector<std::string> extraArguments) {
  const std::string folder = testing::makeTemporaryFolder();
  std::ofstream(folder + "/b.jsbundle") << "host.registerApplication('main', () => {});";
  LaunchSnapshot snapshot;
  subscriber->onLaunch = [&](const std::shared_ptr<UIApplication>& app) {
    auto delegate = std::dynamic_pointer_cast<AppDelegate>(app->delegate());
    auto window = delegate->window();
    // The window is tested for null first, so a launch without one leaves the flags false rather
    // than crashing the test.
    snapshot.windowIsKey = window && app->keyWindow() == window;
    snapshot.frameIsScreen =
        window && CGRectEqualToRect(window->frame(), UIScreen::mainScreen()->bounds());
    snapshot.hasScriptRoot = window && window->rootViewController() != nullptr;
    // Without this the application would keep running and the call below would not come back. The
    // 0 given here is the status expected from UIApplicationMain.
    app->terminateWithStatus(0);
  };
  std::vector<std::string> arguments = {"Orvanta", "--bundle", folder + "/b.jsbundle", "--data-dir",
                                        folder + "/data"};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  std::vector<char*> argv;
  // The pointers refer to the strings' own storage, so the arguments vector must be complete
  // before this loop: growing it later could move the strings. With two extra arguments argc is 7,
  // and argv has 8 entries because of the closing null.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  EXPECT_EQ(
      UIApplicationMain(static_cast<int>(arguments.size()), argv.data(), nullptr, "AppDelegate"),
      0);
  return snapshot;
}

TEST_F(AppDelegateTest, LaunchWithoutOptionsStartsMainInTheScreenSizedKeyWindow) {
  auto snapshot = launch(subscriber_, {});
  EXPECT_EQ(calls, std::vector<std::string>{"launch without options"});
  EXPECT_TRUE(snapshot.windowIsKey);
  EXPECT_TRUE(snapshot.frameIsScreen);
  EXPECT_TRUE(snapshot.hasScriptRoot);
}

TEST_F(AppDelegateTest, LaunchOptionsReachTheSubscribersAsReceived) {
  launch(subscriber_, {"--open-url", "orvanta://start"});
  // An empty list has to stop the test here, as the next line reads the first element. Only that
  // element is compared, so calls recorded after the launch do not matter.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "launch with 1 options");
}

TEST(AppLaunchEndToEnd, ScriptSeesTheLaunchOptionsAndTheInitialURL) {
  const std::string bundle = R"(
    host.registerApplication("main", async (props) => {
      const options = props.launchOptions;
      console.log(JSON.stringify(options == null ? "none" : options),
                  await host.linking.getInitialURL());
      host.exit(0);
    });
  )";
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  };
  // Without a URL the script prints the word none through JSON.stringify, hence the quotes,
  // followed by a null initial URL. With --open-url the same address has to show up twice, once in
  // the launch options and once from getInitialURL.
  const Case cases[] = {
      {{}, "\"none\" null\n"},
      {{"--open-url", "orvanta://x/y"},
       "{\"UIApplicationLaunchOptionsURLKey\":\"orvanta://x/y\"} orvanta://x/y\n"},
  };
  for (const auto& c : cases) {
    auto run = testing::runApp(bundle, c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

TEST(AppLaunchEndToEnd, TheExampleAppRunsItsFlowAndLetsTheUserCancel) {
  auto withFlow = testing::runPackage({"--flow", testing::examplesPath() + "/flows/main.yaml"});
  EXPECT_EQ(withFlow.status, 0) << withFlow.err;
  EXPECT_NE(withFlow.out.find("derived a 32-byte key: "), std::string::npos);
  EXPECT_NE(withFlow.out.find("stored note 1: \"first note\""), std::string::npos);
  EXPECT_NE(withFlow.out.find("picked welcome.txt (67 bytes)"), std::string::npos) << withFlow.out;
  EXPECT_NE(withFlow.out.find("shared welcome.txt"), std::string::npos);

  const std::string folder = testing::makeTemporaryFolder();
  // The flow taps the button, cancels the picker, waits for the message on screen and exits. The
  // output line checked below is the script's own report of the same cancellation.
  std::ofstream(folder + "/cancel.yaml")
      << "steps: [{tapOn: Pick and share a document}, cancel,\n"
         "  {assertVisible: The user picked no document}, exit]\n";
  auto cancelled = testing::runPackage({"--flow", folder + "/cancel.yaml"});
  EXPECT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_NE(cancelled.out.find("the user picked no document"), std::string::npos);
  std::filesystem::remove_all(folder);
}

TEST(AppLaunchEndToEnd, BadBundlesEndWithStatusTwoAndOneLine) {
  // The first source fails to parse; the second runs but registers no application. Both have to
  // end the process with status 2 instead of leaving it waiting.
  const char* cases[] = {"this is not javascript (", "console.log('registers nothing');"};
  for (const char* source : cases) {
    SCOPED_TRACE(source);
    auto run = testing::runApp(source);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Orvanta: "), std::string::npos) << run.err;
  }
  auto missing = testing::runApp("", {"--bundle", "/nonexistent/main.jsbundle"});
  EXPECT_EQ(missing.status, 2);
}

}  // namespace
}  // namespace orvanta
