/*
 * Runs an OrvantaFusionAuthBridge against a recording SDK and checks which SDK operations it
 * makes, in what order, and which SDK callbacks still come out as reports. The fixture makes a new
 * bridge for each test, and the tests play the SDK's part by calling the bridge's delegate with
 * the handler the recorder last handed out. Operations gather in the SDK's log, report types in
 * `reports` and halfway answers in `answers`. Taking the log also empties it, so a take whose
 * result is dropped marks the point from which the next expectation counts.
 */
#include <gtest/gtest.h>

#include "Dispatch/Dispatch.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthBridge.h"
#include "RecordingSdk.h"
#include "UIKit/UIViewController.h"

namespace orvanta {
namespace {

using Lines = std::vector<std::string>;

class OrvantaFusionAuthBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    bridge = OrvantaFusionAuthBridge::initWithSchemeCode(
        "scheme", "token",
        [this](const std::string& type, auto&, auto&, auto&) { reports.push_back(type); }, sdk);
  }
  // The SDK reports a halfway success with an answer that notes what it was called with.
  void halfwaySuccess(const std::string& name) {
    // `lastHandler` is filled while a bridge is set up, so this may be called only after SetUp or
    // another initWithSchemeCode.
    bridge->delegate()->halfwayVerifyDidSucceed(
        *sdk->lastHandler, "node", "t", nullptr,
        [this, name](bool success) { answers.push_back(name + (success ? " true" : " false")); });
  }

  std::shared_ptr<testing::RecordingSdk> sdk = std::make_shared<testing::RecordingSdk>();
  std::shared_ptr<OrvantaFusionAuthBridge> bridge;
  std::shared_ptr<UIViewController> controller = std::make_shared<UIViewController>();
  Lines reports, answers;
};

TEST_F(OrvantaFusionAuthBridgeTest, SetsUpInOrderAndPassesStringsAsTheyAre) {
  // The extra parentheses round the braced list are needed: the preprocessor splits macro
  // arguments at commas that only braces enclose.
  EXPECT_EQ(sdk->log->take(), (Lines{"setStatisticsEnabled false", "tokenWithString token",
                                     "handlerWithToken token scheme", "setVerifyDelegate"}));
  EXPECT_EQ(bridge->delegate()->authToken(), "token");
  EXPECT_FALSE(bridge->templateId());

  // Empty strings and a null event block are accepted. The two blanks after "handlerWithToken" are
  // the separators around an empty token, with an empty scheme after them.
  auto empty = OrvantaFusionAuthBridge::initWithSchemeCode("", "", nullptr, sdk);
  EXPECT_EQ(sdk->log->take(), (Lines{"setStatisticsEnabled false", "tokenWithString ",
                                     "handlerWithToken  ", "setVerifyDelegate"}));
}

TEST_F(OrvantaFusionAuthBridgeTest, StartsOverTheControllerWithTheDelegate) {
  sdk->log->take();
  bridge->startWithTemplateId("t1", controller);
  EXPECT_EQ(sdk->log->take(), Lines{"startScene t1 controller delegate"});
  EXPECT_EQ(bridge->templateId(), "t1");
  EXPECT_EQ(bridge->delegate()->presentingController(), controller);
}

TEST_F(OrvantaFusionAuthBridgeTest, ATokenUpdateReachesTheSdkAndTheNextRefresh) {
  sdk->log->take();
  bridge->updateToken("new");
  EXPECT_EQ(sdk->log->take(), (Lines{"tokenWithString new", "replaceToken new"}));
  // The update has to land in two places: in the handler now, and in the delegate, which answers
  // the SDK's next request for a token.
  EXPECT_EQ(bridge->delegate()->tokenForRefresh(*sdk->lastHandler)->string(), "new");
}

TEST_F(OrvantaFusionAuthBridgeTest, AHalfwayAnswerIsCalledOnceInsteadOfContinue) {
  bridge->startWithTemplateId("t1", controller);
  halfwaySuccess("first");
  halfwaySuccess("second");
  sdk->log->take();
  bridge->continueSceneWithTemplateId("t1", true);
  // The second success replaced the first one's answer, so "first" is never called, and the empty
  // log shows that the answer stood in for continueScene.
  EXPECT_EQ(answers, Lines{"second true"});
  EXPECT_TRUE(sdk->log->take().empty());
  // The answer was used up by the call above, so this one goes to the SDK.
  bridge->continueSceneWithTemplateId("t1", false);
  EXPECT_EQ(answers, Lines{"second true"});
  EXPECT_EQ(sdk->log->take(), Lines{"continueScene t1 false"});
  bridge->continueSceneWithTemplateId("", true);
  EXPECT_EQ(sdk->log->take(), Lines{"continueScene  true"});
}

TEST_F(OrvantaFusionAuthBridgeTest, StopsAndDestroysInOrder) {
  struct Case {
    const char* what;
    std::function<void(OrvantaFusionAuthBridge&, std::shared_ptr<UIViewController>)> before;
    Lines destroyMakes;
    std::size_t halfwayReports = 1;  // none once the started template is stopped
  };
  // destroy stops a scene only if a non-empty template id is still held; a start with an empty id
  // therefore leads to "destroy" alone.
  const Case cases[] = {
      {"no start", [](auto&, auto) {}, {"destroy"}},
      {"started",
       [](auto& b, auto c) { b.startWithTemplateId("t1", c); },
       {"stopScene t1", "destroy"}},
      {"another id stopped",
       [](auto& b, auto c) {
         b.startWithTemplateId("t1", c);
         // Stopping t2 leaves t1 as the started template, so destroy still has to stop t1.
         b.stopWithTemplateId("t2");
       },
       {"stopScene t1", "destroy"}},
      {"the started id stopped",
       [](auto& b, auto c) {
         b.startWithTemplateId("t1", c);
         b.stopWithTemplateId("t1");
       },
       {"destroy"},
       0},
      {"started with an empty id",
       [](auto& b, auto c) { b.startWithTemplateId("", c); },
       {"destroy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reports.clear();
    // The cases share one SDK, so its log is emptied further down, just before destroy, to drop
    // the lines of this setup and of `before`.
    bridge = OrvantaFusionAuthBridge::initWithSchemeCode(
        "s", "t", [this](const std::string& type, auto&, auto&, auto&) { reports.push_back(type); },
        sdk);
    c.before(*bridge, controller);
    // Counted after `before`, which can cause reports itself: stopping t2 makes the SDK report
    // once, so that case goes from 1 to 2 with the halfway success and must stay at 2.
    const std::size_t reportsBefore = reports.size();
    halfwaySuccess("dropped");
    sdk->log->take();
    bridge->destroy();
    EXPECT_EQ(sdk->log->take(), c.destroyMakes);
    // The report the SDK makes while it stops reaches nobody, nor does the halfway answer.
    EXPECT_EQ(reports.size(), reportsBefore + c.halfwayReports);  // what came before destroy
    // `answers` is not cleared between cases, so an answer called in one case would fail the later
    // ones too.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(bridge->handler(), nullptr);
    EXPECT_EQ(bridge->delegate(), nullptr);
    EXPECT_FALSE(bridge->templateId());

    // A destroyed bridge makes no SDK operation.
    bridge->startWithTemplateId("t3", controller);
    bridge->updateToken("x");
    bridge->continueSceneWithTemplateId("t3", true);
    bridge->stopWithTemplateId("t3");
    bridge->destroy();
    EXPECT_TRUE(sdk->log->take().empty());
  }
}

// A report the SDK makes after the started template's stop (one already on its way on the SDK's
// thread) reaches no one; a stop of another id holds back nothing, and the next start lets
// reports through again.
TEST_F(OrvantaFusionAuthBridgeTest, StopOfAnotherIdKeepsTheStartedOne) {
  bridge->startWithTemplateId("t1", controller);
  sdk->log->take();
  bridge->stopWithTemplateId("t2");
  EXPECT_EQ(sdk->log->take(), Lines{"stopScene t2"});
  EXPECT_EQ(bridge->templateId(), "t1");
  bridge->delegate()->authEventDidOccur(*sdk->lastHandler, nullptr);
  bridge->stopWithTemplateId("t1");
  EXPECT_FALSE(bridge->templateId());
  // Made between the stop of t1 and the next start, so "verifySuccess" must be absent from the
  // list below.
  bridge->delegate()->verifyDidSucceed(*sdk->lastHandler, "node", "masked", nullptr);
  bridge->startWithTemplateId("t1", controller);
  bridge->delegate()->templateDidFinish(*sdk->lastHandler, nullptr);
  // The SDK reports while it stops: for t2, which holds nothing back; not for t1.
  EXPECT_EQ(reports, (Lines{"verifyInterrupt", "authEvent", "templateFinish"}));
}

}  // namespace
}  // namespace orvanta
