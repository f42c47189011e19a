/*
 * Runs whole number-verification scenes against a carrier set up in SetUp and compares the
 * callbacks, in order, with expected lines of text. The test thread plays the main thread: start()
 * opens a scene, waitForLines() runs the main queue until enough callbacks are noted, and page()
 * yields the page once it is fully up and can be tapped. The callbacks come on another thread, so
 * RecordingDelegate guards its notes with a mutex. A test that plays several scenes swaps in a new
 * delegate before start(), since line counts run from the delegate's creation.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSNumber.h"
#include "Foundation/NSString.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "sdk/NumberAuth/NumberAuthCarrier.h"
#include "sdk/NumberAuth/NumberAuthHandler.h"
#include "sdk/NumberAuth/NumberAuthQueue.h"
#include "sdk/NumberAuth/NumberAuthSdk.h"
#include "sdk/NumberAuth/PhoneVerifyPageModel.h"
#include "sdk/NumberAuth/PhoneVerifyViewController.h"

namespace numberauth {
namespace {

using namespace std::chrono_literals;

// Keeps the type of a code visible: the string 600000 prints as "600000", the number 7 as "#7" and
// a missing code as "-". A code that changed from string to number would therefore fail a
// comparison.
std::string describe(const std::shared_ptr<NSObject>& code) {
  if (!code) return "-";
  if (auto s = std::dynamic_pointer_cast<NSString>(code)) return s->UTF8String();
  if (auto n = std::dynamic_pointer_cast<NSNumber>(code))
    return "#" + std::to_string(n->longLongValue());
  return "?";
}

// Writes down every callback as one line, and the thread it came on.
class RecordingDelegate : public NumberAuthVerifyDelegate, public NumberAuthPageDelegate {
 public:
  // Returns a copy made under the lock, so a test can compare it while callbacks still add lines.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Once set, the flag stays set for this delegate, so one callback on the main thread is enough
  // to show.
  bool anyOnMainThread() const {
    std::lock_guard lock(mutex_);
    return onMain_;
  }
  // Hands out a copy, so a test calls the answer without holding mutex_, which later callbacks
  // need for their own notes.
  NumberAuthHalfwayAnswer halfwayAnswer() const {
    std::lock_guard lock(mutex_);
    return answer_;
  }
  // Read without the lock, so it must be set before start().
  std::string refreshWith = "fresh";

  std::shared_ptr<NumberAuthToken> tokenForRefresh(NumberAuthHandler&) override {
    note("tokenForRefresh");
    return NumberAuthToken::tokenWithString(refreshWith);
  }
  void tokenAuthDidSucceed(NumberAuthHandler&) override { note("tokenAuthDidSucceed"); }
  void tokenAuthDidFail(NumberAuthHandler&, const std::shared_ptr<NumberAuthToken>& failed,
                        const std::shared_ptr<NumberAuthEvent>& e) override {
    note("tokenAuthDidFail " + failed->string() + " " + codes(e));
  }
  void verifyDidSucceed(NumberAuthHandler&, const std::string& node, const std::string& masked,
                        const std::shared_ptr<NumberAuthEvent>& e) override {
    note("verifyDidSucceed " + node + " " + masked + " " + codes(e));
  }
  void halfwayVerifyDidSucceed(NumberAuthHandler&, const std::string& node,
                               const std::string& masked, const std::shared_ptr<NumberAuthEvent>& e,
                               NumberAuthHalfwayAnswer answer) override {
    {
      // The answer is stored before the line is noted: a test that sees the line fetches the
      // answer at once. The inner block ends first because note() locks the same mutex, which
      // cannot be locked twice by one thread.
      std::lock_guard lock(mutex_);
      answer_ = std::move(answer);
    }
    note("halfwayVerifyDidSucceed " + node + " " + masked + " " + codes(e));
  }
  void verifyDidFail(NumberAuthHandler&, const std::string& node,
                     const std::shared_ptr<NumberAuthEvent>& e) override {
    note("verifyDidFail " + node + " " + codes(e));
  }
  void templateDidFinish(NumberAuthHandler&, const std::shared_ptr<NumberAuthEvent>&) override {
    note("templateDidFinish");
  }
  std::string phoneNumberForVerify(NumberAuthHandler&,
                                   const std::shared_ptr<NumberAuthEvent>&) override {
    note("phoneNumberForVerify");
    return "";
  }
  void agreementDidTap(NumberAuthHandler&, const std::string& name,
                       const std::optional<std::string>& url,
                       const std::shared_ptr<NumberAuthEvent>&) override {
    // A missing address is noted as "-".
    note("agreementDidTap " + name + " " + url.value_or("-"));
  }
  void verifyDidInterrupt(NumberAuthHandler&, const std::shared_ptr<NumberAuthEvent>& e) override {
    note("verifyDidInterrupt " + codes(e));
  }
  void authEventDidOccur(NumberAuthHandler&, const std::shared_ptr<NumberAuthEvent>& e) override {
    note("authEventDidOccur " + codes(e));
  }
  void customizePhoneVerifyPage(NumberAuthHandler&, const std::string& templateId,
                                const std::string& nodeId, PhoneVerifyPageModel& model) override {
    // The model is only read. The number 13912345678 is expected here in its masked form,
    // 139****5678.
    note("customizePhoneVerifyPage " + templateId + " " + nodeId + " " + model.maskedNumber());
  }

 private:
  // Joins result code and inner code, as in "600000/#7" or "-/-". The event itself must not be
  // null.
  static std::string codes(const std::shared_ptr<NumberAuthEvent>& e) {
    return describe(e->resultCode()) + "/" + describe(e->innerCode());
  }
  void note(std::string line) {
    std::lock_guard lock(mutex_);
    // Asked here, inside the callback, because the answer depends on the calling thread.
    if (RunLoop::isMainThread()) onMain_ = true;
    lines_.push_back(std::move(line));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  NumberAuthHalfwayAnswer answer_;
  bool onMain_ = false;
};

class NumberAuthSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any window or controller is made. From here on RunLoop::runUntil on this thread
    // runs the main queue, and note() can tell other threads apart.
    RunLoop::adoptCurrentThreadAsMain();
    window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    NumberAuthCarrierConfiguration carrier;
    carrier.number = "13912345678";
    // "good" is the default token of start() and "fresh" the one the delegate offers on refresh.
    // "stale" is left out, so a scene started with it is refused.
    carrier.tokens = std::vector<std::string>{"good", "fresh"};
    // The result code is a string and the inner code a number, so the success line must end in
    // "600000/#7".
    carrier.templates["ok"] = {NumberAuthOutcome::verify, "phoneVerify",
                               NSString::stringWithString("600000"),
                               NSNumber::numberWithLongLong(7)};
    carrier.templates["half"] = {NumberAuthOutcome::halfway, "halfNode", nullptr, nullptr};
    carrier.templates["bad"] = {NumberAuthOutcome::fail, "failNode",
                                NSString::stringWithString("600011"), nullptr};
    carrier.templates["cut"] = {NumberAuthOutcome::interrupt, "cutNode", nullptr, nullptr};
    // The carrier is shared by all tests in the process, so each test configures it before
    // starting a scene.
    NumberAuthCarrier::shared().configure(carrier);
  }
  void TearDown() override {
    // Null if a test never called start(). Some tests have already destroyed the handler, so
    // destroy() has to bear a second call.
    if (handler) handler->destroy();
    // Let dismissals finish before the window goes.
    RunLoop::runUntil([&] { return root->presentedViewController() == nullptr; }, 5s);
  }

  // Replaces the handler of an earlier scene. The same delegate hears both the verification and
  // the page callbacks, and it is taken from the field at this moment.
  void start(const std::string& templateId, const std::string& token = "good") {
    handler = NumberAuthSdk::standard()->handlerWithToken(NumberAuthToken::tokenWithString(token),
                                                          "scheme");
    handler->setVerifyDelegate(delegate);
    handler->startScene(templateId, root, delegate);
  }
  // Waits, running the main queue, until the delegate has heard this many callbacks.
  std::vector<std::string> waitForLines(std::size_t count) {
    // The count covers all lines since the delegate was made, so waiting for 3 and then 6 means
    // three more. After 5 s the test is marked failed but goes on with the lines there are.
    EXPECT_TRUE(RunLoop::runUntil([&] { return delegate->lines().size() >= count; }, 5s))
        << ::testing::PrintToString(delegate->lines());
    return delegate->lines();
  }
  // Null if no page is fully up within 5 s or another kind of screen is in front, so callers
  // assert on it before tapping.
  std::shared_ptr<PhoneVerifyViewController> page() {
    RunLoop::runUntil(
        [&] {
          // A page still being presented does not count yet.
          auto p = root->presentedViewController();
          return p && !p->isBeingPresented();
        },
        5s);
    // The page is not presented directly but sits on top of a navigation controller.
    auto navigation =
        std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController());
    if (!navigation) return nullptr;
    return std::dynamic_pointer_cast<PhoneVerifyViewController>(navigation->topViewController());
  }
  // Lets queued work run; used only where nothing more must happen.
  void settle() {
    std::atomic<bool> done{false};
    // The marker goes through the SDK's queue and then the main queue, so work queued ahead of it
    // on either has had its turn. Work queued later is not waited for.
    numberAuthQueue()->async([&] { DispatchQueue::main()->async([&] { done = true; }); });
    RunLoop::runUntil([&] { return done.load(); }, 5s);
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<NumberAuthHandler> handler;
};

// The callbacks before any tap on the "ok" template. A page that comes up gives three lines, which
// is why the tests wait for 3 before they call page().
const std::vector<std::string> kShown = {"tokenAuthDidSucceed",
                                         "customizePhoneVerifyPage ok phoneVerify 139****5678",
                                         "authEventDidOccur 600001/-"};

TEST_F(NumberAuthSceneTest, OneTapWithTheBoxTickedVerifiesAndCloses) {
  start("ok");
  waitForLines(3);
  auto p = page();
  ASSERT_NE(p, nullptr);
  // Adds the fourth line, 600002.
  p->oneTapButtonTapped();  // unticked: refused, the page stays
  p->checkBoxTapped();
  p->oneTapButtonTapped();
  // Three lines for showing the page, one for the refused tap, then success and finish. Ticking
  // the box adds none.
  auto lines = waitForLines(6);
  std::vector<std::string> expected = kShown;
  expected.insert(expected.end(),
                  {"authEventDidOccur 600002/-", "verifyDidSucceed phoneVerify MT-ok-1 600000/#7",
                   "templateDidFinish"});
  EXPECT_EQ(lines, expected);
  // The finish can be heard before the page is gone, so its closing is waited for.
  EXPECT_TRUE(RunLoop::runUntil([&] { return root->presentedViewController() == nullptr; }, 5s));
  EXPECT_FALSE(delegate->anyOnMainThread());
}


TEST_F(NumberAuthSceneTest, EachOutcomeReportsInOrder) {
  struct Case {
    std::string templateId;
    std::vector<std::string> after;  // what follows the tick and the tap
  };
  // "half" has no templateDidFinish: it stays open until it is answered.
  const Case cases[] = {
      {"bad", {"verifyDidFail failNode 600011/-", "templateDidFinish"}},
      {"cut", {"verifyDidInterrupt -/-", "templateDidFinish"}},
      {"half", {"halfwayVerifyDidSucceed halfNode MT-half-1 -/-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templateId);
    delegate = std::make_shared<RecordingDelegate>();
    start(c.templateId);
    waitForLines(3);
    auto p = page();
    ASSERT_NE(p, nullptr);
    p->checkBoxTapped();
    p->oneTapButtonTapped();
    auto lines = waitForLines(3 + c.after.size());
    // The first three lines are dropped because they name the template and node, which differ per
    // case.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), c.after);
    // Also closes the page of "half", which is still waiting. The next scene needs the root free
    // to present again.
    handler->destroy();
    RunLoop::runUntil([&] { return root->presentedViewController() == nullptr; }, 5s);
  }
}

TEST_F(NumberAuthSceneTest, AHalfwaySuccessWaitsForItsAnswerOnce) {
  for (bool success : {true, false}) {
    SCOPED_TRACE(success);
    delegate = std::make_shared<RecordingDelegate>();
    start("half");
    waitForLines(3);
    auto p = page();
    ASSERT_NE(p, nullptr);
    p->checkBoxTapped();
    p->oneTapButtonTapped();
    waitForLines(4);
    EXPECT_NE(root->presentedViewController(), nullptr);  // still up, waiting
    auto answer = delegate->halfwayAnswer();
    answer(success);
    answer(!success);  // a second answer changes nothing
    handler->continueScene("half", !success);
    auto lines = waitForLines(6);
    // A late duplicate callback would otherwise go unseen, so the lines are read again once queued
    // work has run.
    settle();
    lines = delegate->lines();
    ASSERT_EQ(lines.size(), 6u);
    // The halfway success came with MT-half-1. Accepting it brings a new token, MT-half-2, while
    // rejecting it reports a failure without one.
    EXPECT_EQ(lines[4],
              success ? "verifyDidSucceed halfNode MT-half-2 -/-" : "verifyDidFail halfNode -/-");
    EXPECT_EQ(lines[5], "templateDidFinish");
    handler->destroy();
    RunLoop::runUntil([&] { return root->presentedViewController() == nullptr; }, 5s);
  }
}

TEST_F(NumberAuthSceneTest, ContinueSceneAnswersAWaitingTemplate) {
  start("half");
  waitForLines(3);
  auto p = page();
  ASSERT_NE(p, nullptr);
  // The page is up but the button has not been tapped, so no halfway answer is pending and the
  // call must leave no trace.
  handler->continueScene("half", true);  // not waiting yet: nothing
  p->checkBoxTapped();
  p->oneTapButtonTapped();
  waitForLines(4);
  handler->continueScene("half", true);
  auto lines = waitForLines(6);
  EXPECT_EQ(lines[4], "verifyDidSucceed halfNode MT-half-2 -/-");
}

TEST_F(NumberAuthSceneTest, ARefusedTokenIsRefreshedOnce) {
  // Refused, then the fresh one is accepted.
  start("ok", "stale");
  // The refresh and the acceptance come before the two page lines, which makes four.
  auto lines = waitForLines(4);
  EXPECT_EQ(lines[0], "tokenForRefresh");
  EXPECT_EQ(lines[1], "tokenAuthDidSucceed");
  // The handler now holds the replacement, not the token it was started with.
  EXPECT_EQ(handler->token()->string(), "fresh");
  handler->destroy();
  RunLoop::runUntil([&] { return root->presentedViewController() == nullptr; }, 5s);

  // Refused twice: the template ends without a page.
  delegate = std::make_shared<RecordingDelegate>();
  // Set on the new delegate before start(), so the refresh already uses it.
  delegate->refreshWith = "";
  start("ok", "stale");
  lines = waitForLines(3);
  settle();
  // A single tokenForRefresh shows that the second refusal is final.
  EXPECT_EQ(delegate->lines(),
            (std::vector<std::string>{"tokenForRefresh", "tokenAuthDidFail  600003/-",
                                      "templateDidFinish"}));
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(NumberAuthSceneTest, AnUnknownTemplateFails) {
  start("nope");
  auto lines = waitForLines(3);
  // The token is accepted first; only then is the template found to be unknown. No customize line
  // appears, so no page was prepared.
  EXPECT_EQ(lines, (std::vector<std::string>{"tokenAuthDidSucceed", "verifyDidFail  600004/-",
                                             "templateDidFinish"}));
}

TEST_F(NumberAuthSceneTest, ThePersonLeavesOrAsksForAnotherNumber) {
  start("ok");
  waitForLines(3);
  auto p = page();
  ASSERT_NE(p, nullptr);
  // Index 0 is the carrier's default agreement, since SetUp sets none.
  p->agreementLinkTapped(0);
  p->agreementLinkTapped(5);  // no such link
  p->otherNumberButtonTapped();
  p->backButtonTapped();
  // Three lines for the page, one for the link, two for the other number and two for going back.
  // Asking for another number leaves the page up, so the back button still works.
  auto lines = waitForLines(8);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            (std::vector<std::string>{
                "agreementDidTap 《号码认证服务条款》 https://carrier.example/terms",
                "phoneNumberForVerify", "verifyDidInterrupt 600006/-",
                "verifyDidInterrupt 600005/-", "templateDidFinish"}));
  EXPECT_TRUE(RunLoop::runUntil([&] { return root->presentedViewController() == nullptr; }, 5s));
}

TEST_F(NumberAuthSceneTest, StopAndDestroyEndReports) {
  // Stopped while the page comes up: it goes, and nothing more is heard.
  start("ok");
  waitForLines(1);
  handler->stopScene("ok");
  // Run before the check, because a page not yet presented would look like one already gone.
  settle();
  EXPECT_TRUE(RunLoop::runUntil([&] { return root->presentedViewController() == nullptr; }, 5s));
  settle();
  // The stop may come just before or just after customizePhoneVerifyPage, so one or two lines are
  // fine. The third, 600001, must not come.
  EXPECT_LE(delegate->lines().size(), 2u);

  // Destroyed with the page up: taps do nothing.
  delegate = std::make_shared<RecordingDelegate>();
  start("ok");
  waitForLines(3);
  auto p = page();
  ASSERT_NE(p, nullptr);
  // p still owns the page, so the taps below reach a live object whose handler is finished.
  handler->destroy();
  p->checkBoxTapped();
  p->oneTapButtonTapped();
  p->backButtonTapped();
  settle();
  EXPECT_EQ(delegate->lines().size(), 3u);
  EXPECT_TRUE(RunLoop::runUntil([&] { return root->presentedViewController() == nullptr; }, 5s));
}

}  // namespace
}  // namespace numberauth
