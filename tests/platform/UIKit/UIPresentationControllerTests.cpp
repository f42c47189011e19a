/*
 * Presents a sheet from a root controller, swipes it down, and compares the delegate calls, in
 * order, with what the swipe should have caused. An allowed swipe gives "should" and "will" at
 * once and "did" on a later run loop turn; a refused one returns false. The listener logs into one
 * list shared by all the sheets of a test, so leftovers from an earlier sheet count unless the
 * list is cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

constexpr auto kWait = std::chrono::seconds(5);

// Logs each delegate call as a short word, so that one vector comparison checks both which calls
// came and their order.
class Listener : public UIAdaptivePresentationControllerDelegate {
 public:
  std::vector<std::string> events;
  // The answer given to the "should" question. Setting it to false turns the next swipe into a
  // refused attempt.
  bool allow = true;
  bool presentationControllerShouldDismiss(
      const std::shared_ptr<UIPresentationController>&) override {
    events.push_back("should");
    return allow;
  }
  void presentationControllerWillDismiss(
      const std::shared_ptr<UIPresentationController>&) override {
    events.push_back("will");
  }
  void presentationControllerDidDismiss(
      const std::shared_ptr<UIPresentationController>& p) override {
    // By now the sheet is gone from its presenter.
    events.push_back(p->presentingViewController() ? "did (still up)" : "did");
  }
  void presentationControllerDidAttemptToDismiss(
      const std::shared_ptr<UIPresentationController>&) override {
    events.push_back("attempt");
  }
};

class SwipeDown : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  // Returns a sheet that is fully up. The delegate is set before presenting, so the swipe tried
  // during the animation would show in the log if it reached the delegate.
  std::shared_ptr<UIViewController> present(UIModalPresentationStyle style) {
    auto sheet = std::make_shared<UIViewController>();
    sheet->setModalPresentationStyle(style);
    sheet->presentationController()->setDelegate(listener);
    root->presentViewController(sheet, true);
    EXPECT_FALSE(sheet->presentationController()->userSwipeDown());  // still coming up
    EXPECT_TRUE(RunLoop::runUntil([&] { return !sheet->isBeingPresented(); }, kWait));
    return sheet;
  }
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root;
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(SwipeDown, DismissesASheetAndTellsTheDelegateOnceItIsGone) {
  auto sheet = present(UIModalPresentationStyle::automatic);
  ASSERT_TRUE(sheet->presentationController()->userSwipeDown());
  // "did" is still missing here: the swipe starts an animated dismissal and returns before it
  // ends.
  EXPECT_EQ(listener->events, (std::vector<std::string>{"should", "will"}));
  EXPECT_FALSE(sheet->presentationController()->userSwipeDown());  // already going
  ASSERT_TRUE(RunLoop::runUntil([&] { return listener->events.size() == 3; }, kWait));
  EXPECT_EQ(listener->events.back(), "did");
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(SwipeDown, RefusedForFullScreenModalInPresentationOrWhenTheDelegateSaysNo) {
  auto full = present(UIModalPresentationStyle::fullScreen);
  // A full-screen controller can't be swiped at all, so the delegate is not even asked.
  EXPECT_FALSE(full->presentationController()->userSwipeDown());
  EXPECT_TRUE(listener->events.empty());
  root->dismissViewControllerAnimated(false);

  auto modal = present(UIModalPresentationStyle::pageSheet);
  modal->setModalInPresentation(true);
  // Modal in presentation settles the matter before the delegate has a say: "attempt" is logged
  // with no "should" before it. The list holding only that word also shows that dismissing the
  // previous controller in code notified nobody.
  EXPECT_FALSE(modal->presentationController()->userSwipeDown());
  EXPECT_EQ(listener->events, (std::vector<std::string>{"attempt"}));
  root->dismissViewControllerAnimated(false);

  listener->events.clear();
  listener->allow = false;
  auto refused = present(UIModalPresentationStyle::formSheet);
  EXPECT_FALSE(refused->presentationController()->userSwipeDown());
  // Here the delegate is asked, answers false, and is then told of the attempt.
  EXPECT_EQ(listener->events, (std::vector<std::string>{"should", "attempt"}));
  EXPECT_EQ(root->presentedViewController(), refused);

  // A sheet with another screen over it cannot be swiped; only the front-most can.
  listener->allow = true;
  auto above = std::make_shared<UIViewController>();
  refused->presentViewController(above, false);
  EXPECT_FALSE(refused->presentationController()->userSwipeDown());
  // A controller that was never presented has a presentation controller too, and swiping it is
  // refused.
  EXPECT_FALSE(std::make_shared<UIViewController>()->presentationController()->userSwipeDown());
}

}  // namespace
