/*
 * Drives the module the way a script does, by numbered calls through a real module bridge, with a
 * recording SDK in place of the real one. Each call pumps the main run loop until its settlement
 * arrives; the tests then look at the settlement, the SDK's log and the controller last handed to
 * a handler. Events travel the other way, from a handler's delegate through the module into the
 * bridge's event sink, where the fixture stores them under a lock. The SDK must be swapped in
 * before the first initialize, which the fixture's setup takes care of.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "Foundation/NSString.h"
#include "ModuleBridge/ModuleBridge.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthModule.h"
#include "RecordingSdk.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Registers a single module, which is why the fixture can address it as number 0 and fetch it as
// the first element.
class FusionAuthOnlyProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<OrvantaFusionAuthModule>(), std::nullopt}};
  }
};

// The values are positions in the module's declared function list, so the order here must match
// that list. DeclaresSixFunctionsAndOneEvent checks the same order by name; change the two
// together.
enum Function { kInitialize, kStart, kUpdateToken, kContinueScene, kStop, kDestroy };

class OrvantaFusionAuthModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: the calls below wait by running the main loop on this very thread.
    RunLoop::adoptCurrentThreadAsMain();
    bridge = ModuleBridge::create(std::make_shared<FusionAuthOnlyProvider>());
    bridge->setEventSink(
        [this](const std::string& module, const std::string& event, ScriptValue body) {
          // The tests read the events under the same mutex, so they do not depend on which thread
          // delivers them.
          std::lock_guard lock(eventsMutex);
          events.push_back({module + "." + event, std::move(body)});
        });
    module = std::dynamic_pointer_cast<OrvantaFusionAuthModule>(bridge->appContext()->modules()[0]);
    module->setSdk(sdk);
  }
  void TearDown() override { bridge->shutdown(); }

  // Makes an asynchronous bridge call look synchronous. The result is stored before the atomic
  // flag is set, so once the loop sees the flag the settlement is complete. A call that does not
  // settle within five seconds is recorded as a failure.
  ScriptSettlement call(Function function, ScriptArray arguments = {}) {
    std::atomic<bool> done{false};
    ScriptSettlement result;
    bridge->call(0, function, std::move(arguments), [&](ScriptSettlement s) {
      result = std::move(s);
      done = true;
    });
    EXPECT_TRUE(RunLoop::runUntil([&] { return done.load(); }, 5s));
    return result;
  }
  void expectResolvedWithNull(const ScriptSettlement& s) {
    EXPECT_TRUE(s.fulfilled) << s.error.code << " " << s.error.message;
    EXPECT_TRUE(s.value.isNull());
  }
  void expectUnavailablePage(const ScriptSettlement& s) {
    EXPECT_FALSE(s.fulfilled);
    EXPECT_EQ(s.error.code, "OrvantaFusionAuth:1");
    EXPECT_EQ(s.error.message, "FusionAuth 当前页面不可用");
  }
  // The window is kept in the fixture so that it stays alive for the whole test. It is also made
  // key, since start looks for its controller from the key window and fails without one.
  std::shared_ptr<UIViewController> showWindow() {
    window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    return root;
  }

  std::shared_ptr<ModuleBridge> bridge;
  std::shared_ptr<OrvantaFusionAuthModule> module;
  std::shared_ptr<testing::RecordingSdk> sdk = std::make_shared<testing::RecordingSdk>();
  std::shared_ptr<UIWindow> window;
  std::mutex eventsMutex;
  std::vector<std::pair<std::string, ScriptValue>> events;
};

TEST_F(OrvantaFusionAuthModuleTest, DeclaresSixFunctionsAndOneEvent) {
  ASSERT_EQ(bridge->modules().size(), 1u);
  const auto& description = bridge->modules()[0];
  EXPECT_EQ(description.name, "OrvantaFusionAuth");
  EXPECT_EQ(description.functions,
            (Lines{"initialize", "start", "updateToken", "continueScene", "stop", "destroy"}));
  EXPECT_EQ(description.events, Lines{"onEvent"});
}

// Before initialize there is nothing to act on. The four other calls resolve with null and do
// nothing, while start rejects even though a window is showing. The empty log proves that none of
// them reached the SDK.
TEST_F(OrvantaFusionAuthModuleTest, WithoutASetUpOnlyStartFails) {
  auto root = showWindow();
  expectUnavailablePage(call(kStart, {"t1"}));
  expectResolvedWithNull(call(kUpdateToken, {"x"}));
  expectResolvedWithNull(call(kContinueScene, {true}));
  expectResolvedWithNull(call(kStop, {"t1"}));
  expectResolvedWithNull(call(kDestroy));
  EXPECT_TRUE(sdk->log->take().empty());
  // Arguments of the wrong kind are the bridge's to refuse.
  auto wrong = call(kContinueScene, {"yes"});
  EXPECT_FALSE(wrong.fulfilled);
  EXPECT_EQ(wrong.error.code, "ERR_INVALID_ARGUMENT");
}

// The chain is root, modal, over. Start must follow it to the end and pass "over", not the
// window's root.
TEST_F(OrvantaFusionAuthModuleTest, StartsOverTheTopmostPresentedController) {
  auto root = showWindow();
  auto modal = std::make_shared<UIViewController>();
  auto over = std::make_shared<UIViewController>();
  root->presentViewController(modal, false);
  modal->presentViewController(over, false);
  expectResolvedWithNull(call(kInitialize, {"scheme", "token"}));
  expectResolvedWithNull(call(kStart, {"t1"}));
  EXPECT_EQ(sdk->lastHandler->lastController, over);
  EXPECT_EQ(module->currentTemplateId(), "t1");
}

// After finding the topmost controller, start replaces a navigation controller by its top one and
// a tab bar controller by its selected one, a single time. With a navigation controller inside a
// tab, the SDK therefore gets that navigation controller and not the controller within it.
TEST_F(OrvantaFusionAuthModuleTest, StepsOnceIntoANavigationOrTabBarController) {
  auto root = showWindow();
  expectResolvedWithNull(call(kInitialize, {"scheme", "token"}));
  auto first = std::make_shared<UIViewController>();
  auto second = std::make_shared<UIViewController>();
  auto inner = std::make_shared<UIViewController>();
  auto innerNavigation = UINavigationController::initWithRootViewController(inner);

  auto navigation = UINavigationController::initWithRootViewController(first);
  navigation->pushViewController(second, false);
  root->presentViewController(navigation, false);
  expectResolvedWithNull(call(kStart, {"t1"}));
  EXPECT_EQ(sdk->lastHandler->lastController, second);
  // Clears the way for the next case, because root can only present the tab bar controller once
  // this one is gone.
  navigation->dismissViewControllerAnimated(false);

  auto tabs = std::make_shared<UITabBarController>();
  tabs->setViewControllers({innerNavigation, std::make_shared<UIViewController>()});
  root->presentViewController(tabs, false);
  expectResolvedWithNull(call(kStart, {"t2"}));
  EXPECT_EQ(sdk->lastHandler->lastController, innerNavigation);  // not entered
  tabs->dismissViewControllerAnimated(false);

  // A tab bar controller with no tabs has no selection.
  auto empty = std::make_shared<UITabBarController>();
  root->presentViewController(empty, false);
  // Taking the log also empties it, so the check below covers the failed start alone.
  sdk->log->take();
  expectUnavailablePage(call(kStart, {"t3"}));
  // The page is looked up before the template is recorded, so a failed start leaves the previous
  // id in place.
  EXPECT_EQ(module->currentTemplateId(), "t2");
  EXPECT_TRUE(sdk->log->take().empty());
  empty->dismissViewControllerAnimated(false);
}

// The window exists and has a root controller but was never made key, so it does not count. The
// failure must leave the template id empty and the SDK untouched.
TEST_F(OrvantaFusionAuthModuleTest, WithoutAKeyWindowStartFailsAndChangesNothing) {
  expectResolvedWithNull(call(kInitialize, {"scheme", "token"}));
  auto hidden = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
  hidden->setRootViewController(std::make_shared<UIViewController>());  // never made key
  sdk->log->take();
  expectUnavailablePage(call(kStart, {"t1"}));
  EXPECT_EQ(module->currentTemplateId(), "");
  EXPECT_TRUE(sdk->log->take().empty());
}

// Before any start the id is empty, hence the two blanks in "continueScene  true". Stopping t1
// does not clear the remembered id, so the later continue still names t1.
TEST_F(OrvantaFusionAuthModuleTest, ContinueUsesTheLastStartedTemplate) {
  showWindow();
  expectResolvedWithNull(call(kInitialize, {"scheme", "token"}));
  sdk->log->take();
  expectResolvedWithNull(call(kContinueScene, {true}));
  expectResolvedWithNull(call(kStart, {"t1"}));
  expectResolvedWithNull(call(kStop, {"t1"}));
  expectResolvedWithNull(call(kContinueScene, {false}));
  expectResolvedWithNull(call(kUpdateToken, {"fresh"}));
  EXPECT_EQ(sdk->log->take(),
            (Lines{"continueScene  true", "startScene t1 controller delegate", "stopScene t1",
                   "continueScene t1 false", "tokenWithString fresh", "replaceToken fresh"}));
}

// The order of the log is the point: the running scene is stopped and the old handler destroyed
// before anything new is created. The empty token shows up as a trailing blank in one line and as
// a double blank in the next. The template id is cleared too, so the following continue goes out
// with an empty id.
TEST_F(OrvantaFusionAuthModuleTest, ASecondInitializeTearsTheFirstDown) {
  showWindow();
  expectResolvedWithNull(call(kInitialize, {"s1", "a"}));
  expectResolvedWithNull(call(kStart, {"t1"}));
  sdk->log->take();
  expectResolvedWithNull(call(kInitialize, {"s2", ""}));
  EXPECT_EQ(sdk->log->take(),
            (Lines{"stopScene t1", "destroy", "setStatisticsEnabled false", "tokenWithString ",
                   "handlerWithToken  s2", "setVerifyDelegate"}));
  EXPECT_EQ(module->currentTemplateId(), "");
  expectResolvedWithNull(call(kContinueScene, {true}));
  EXPECT_EQ(sdk->log->take(), Lines{"continueScene  true"});
}

TEST_F(OrvantaFusionAuthModuleTest, ReportsBecomeEventsUntilDestroy) {
  showWindow();
  expectResolvedWithNull(call(kInitialize, {"scheme", "token"}));
  auto handler = sdk->lastHandler;
  // The handler holds its delegate weakly. Locking it gives the test its own reference, which
  // keeps the delegate callable after destroy.
  auto delegate = handler->delegate_.lock();
  ASSERT_NE(delegate, nullptr);
  delegate->tokenAuthDidSucceed(*handler);
  delegate->verifyDidSucceed(
      *handler, "node", "masked",
      std::make_shared<numberauth::NumberAuthEvent>(NSString::stringWithString("0"), nullptr, ""));
  expectResolvedWithNull(call(kDestroy));
  EXPECT_EQ(module->bridge(), nullptr);
  // A late report: the delegate still exists, but the count of two below shows that nothing more
  // was sent.
  delegate->tokenAuthDidSucceed(*handler);

  std::lock_guard lock(eventsMutex);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, "OrvantaFusionAuth.onEvent");
  EXPECT_EQ(events[0].second, ScriptValue(ScriptDictionary{{"type", "tokenAuthSuccess"}}));
  EXPECT_EQ(events[1].second, ScriptValue(ScriptDictionary{{"type", "verifySuccess"},
                                                           {"token", "masked"},
                                                           {"nodeName", "node"},
                                                           {"errorCode", "0"}}));
}

TEST_F(OrvantaFusionAuthModuleTest, ReportsAfterTheModuleIsGoneAreDropped) {
  showWindow();
  expectResolvedWithNull(call(kInitialize, {"scheme", "token"}));
  auto handler = sdk->lastHandler;
  auto delegate = handler->delegate_.lock();
  ASSERT_NE(delegate, nullptr);
  bridge->shutdown();  // releases the module without the destroy sequence
  // The fixture's reference is the remaining one the test holds; with it gone, the delegate has to
  // cope with a module that no longer exists.
  module.reset();
  delegate->tokenAuthDidSucceed(*handler);
  std::lock_guard lock(eventsMutex);
  EXPECT_TRUE(events.empty());
  // Gives TearDown a live bridge to shut down in place of the one already closed above.
  bridge = ModuleBridge::create(std::make_shared<FusionAuthOnlyProvider>());
}

}  // namespace
}  // namespace orvanta
