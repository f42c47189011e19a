/*
 * Follows a view controller from the loading of its view through being presented and dismissed.
 * Presentation is checked from both ends, the presenter's presented controller and the presented
 * one's presenter, together with whether the view is in the window. Unanimated calls finish,
 * completion included, before they return; animated ones set the links at once and finish on a
 * later run loop turn. Calls that can't be honoured are dropped without running their completion,
 * which is how the tests recognise a refusal.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

constexpr auto kWait = std::chrono::seconds(5);

TEST(UIViewController, LoadsItsViewLazilyAndOnce) {
  RunLoop::adoptCurrentThreadAsMain();
  // Counts the loading hooks and supplies its own view, so the test can tell a first load from a
  // repeated one.
  class Screen : public UIViewController {
   public:
    int loadViews = 0, viewDidLoads = 0;
    std::shared_ptr<UIView> custom = std::make_shared<UIView>();
    void loadView() override {
      ++loadViews;
      setView(custom);
    }
    void viewDidLoad() override {
      ++viewDidLoads;
      EXPECT_EQ(view(), custom);  // the view is in place by now, and asking does not reload
    }
  };
  auto screen = std::make_shared<Screen>();
  // None of these questions may trigger loading. Only view() does, which is why they come before
  // it.
  EXPECT_FALSE(screen->isViewLoaded());
  EXPECT_EQ(screen->viewIfLoaded(), nullptr);
  EXPECT_EQ(screen->viewDidLoads, 0);

  EXPECT_EQ(screen->view(), screen->custom);
  // Asked a second time on purpose: the counts below must still be 1.
  EXPECT_EQ(screen->view(), screen->custom);
  EXPECT_TRUE(screen->isViewLoaded());
  EXPECT_EQ(screen->loadViews, 1);
  EXPECT_EQ(screen->viewDidLoads, 1);

  // The default view is a plain one the size of the screen.
  auto plain = std::make_shared<UIViewController>();
  EXPECT_EQ(plain->view()->frame(), UIScreen::mainScreen()->bounds());
}

class ModalPresentation : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    freshWindow();
  }
  // Replaces the window and root together. Besides SetUp, the refusal table calls it for each row,
  // so that a controller left presented by one row doesn't affect the next.
  void freshWindow() {
    window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  // Builds a completion that appends its word to events. It captures the fixture by pointer, so it
  // must not run after the test has ended, while the word is copied into it.
  std::function<void()> note(std::string event) {
    return [this, event] { events.push_back(event); };
  }

 public:  // the arrangements of the refusal table reach these through the fixture
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root;
  std::vector<std::string> events;
  // Holds extra windows for the length of a test, because a window created inside a table row
  // would otherwise lose its last local owner when the row returns.
  std::vector<std::shared_ptr<UIWindow>> keep;
};

TEST_F(ModalPresentation, WithoutAnimationFinishesBeforeReturning) {
  auto sheet = std::make_shared<UIViewController>();
  auto cover = std::make_shared<UIViewController>();
  cover->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);

  root->presentViewController(sheet, false, note("sheet presented"));
  EXPECT_EQ(events, (std::vector<std::string>{"sheet presented"}));
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->presentingViewController(), root);
  EXPECT_FALSE(sheet->isBeingPresented());
  EXPECT_EQ(sheet->view()->window(), window);
  // Automatic is a page sheet on a phone: below the top bar, down to the bottom edge.
  EXPECT_EQ(sheet->view()->frame(), CGRectMake(0, 57, 390, 787));
  // The sheet starts at y 57, below the 47 points covered at the top, so its top inset is 0. It
  // reaches 57 + 787 = 844, the bottom edge, and so keeps the full 34 there.
  EXPECT_EQ(sheet->view()->safeAreaInsets(), (UIEdgeInsets{0, 0, 34, 0}));

  sheet->presentViewController(cover, false, note("cover presented"));
  EXPECT_EQ(cover->view()->frame(), window->bounds());
  EXPECT_EQ(cover->view()->safeAreaInsets(), (UIEdgeInsets{47, 0, 34, 0}));

  // Dismissing from the root takes everything above it away.
  root->dismissViewControllerAnimated(false, note("dismissed"));
  EXPECT_EQ(events.back(), "dismissed");
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(sheet->presentingViewController(), nullptr);
  EXPECT_EQ(sheet->presentedViewController(), nullptr);
  EXPECT_EQ(cover->presentingViewController(), nullptr);
  EXPECT_EQ(sheet->view()->window(), nullptr);
  EXPECT_EQ(cover->view()->window(), nullptr);
  // Only the root's view may remain. Anything else the presentations had added to the window would
  // show up in this comparison.
  EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>>{root->view()}));
}

TEST_F(ModalPresentation, AnimatedTransitionsFinishOnALaterTurn) {
  auto presented = std::make_shared<UIViewController>();
  root->presentViewController(presented, true, [&] {
    events.push_back("presented");
    EXPECT_FALSE(presented->isBeingPresented());  // completions run after the transition
  });
  // Already linked in both directions although the animation has not run, so the links alone don't
  // tell that a presentation is finished; isBeingPresented does.
  EXPECT_TRUE(presented->isBeingPresented());
  EXPECT_EQ(root->presentedViewController(), presented);
  EXPECT_EQ(presented->presentingViewController(), root);
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(RunLoop::runUntil([&] { return !events.empty(); }, kWait));
  EXPECT_FALSE(presented->isBeingPresented());

  // Called on the presented controller, dismissal dismisses that controller.
  presented->dismissViewControllerAnimated(true, [&] {
    events.push_back("dismissed");
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(presented->isBeingDismissed());
  });
  EXPECT_TRUE(presented->isBeingDismissed());
  // Dismissal is the mirror image: links and view stay in place while it animates and are gone by
  // the time its completion runs.
  EXPECT_EQ(root->presentedViewController(), presented);  // until the transition ends
  EXPECT_EQ(presented->view()->window(), window);
  ASSERT_TRUE(RunLoop::runUntil([&] { return events.size() == 2; }, kWait));
  EXPECT_EQ(events, (std::vector<std::string>{"presented", "dismissed"}));
  EXPECT_EQ(presented->presentingViewController(), nullptr);
  EXPECT_EQ(presented->view()->window(), nullptr);
}

// Each row arranges a reason for refusal and then tries the same unanimated presentation. A
// refusal shows as a completion that never runs and links that stay as they were.
TEST_F(ModalPresentation, RefusedPresentationsChangeNothing) {
  struct Case {
    const char* name;
    // Arranges the situation; returns the presenter and the controller to present.
    std::function<std::pair<std::shared_ptr<UIViewController>, std::shared_ptr<UIViewController>>(
        ModalPresentation&)>
        arrange;
  } cases[] = {
      {"presenter already presents another",
       [](ModalPresentation& t) {
         t.root->presentViewController(std::make_shared<UIViewController>(), false);
         return std::pair{t.root, std::make_shared<UIViewController>()};
       }},
      {"presenter's presentation still animating",
       [](ModalPresentation& t) {
         auto presented = std::make_shared<UIViewController>();
         // Animated, and no run loop turn follows before the attempt, so this presenter is still
         // on its way up when asked to present.
         t.root->presentViewController(presented, true);
         return std::pair{presented, std::make_shared<UIViewController>()};
       }},
      {"presenter's view in no window",
       [](ModalPresentation&) {
         auto loose = std::make_shared<UIViewController>();
         // Loads the view, so that the row is about a missing window and not about a view that was
         // never loaded.
         loose->view();
         return std::pair{loose, std::make_shared<UIViewController>()};
       }},
      {"controller already presented elsewhere",
       [](ModalPresentation& t) {
         auto presented = std::make_shared<UIViewController>();
         t.root->presentViewController(presented, false);
         auto other = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
         auto otherRoot = std::make_shared<UIViewController>();
         other->setRootViewController(otherRoot);
         // Keeps the second window alive, so its root is a valid presenter and the refusal can
         // only come from the controller being presented already.
         t.keep.push_back(other);
         return std::pair{otherRoot, presented};
       }},
      {"controller presents itself",
       [](ModalPresentation& t) {
         return std::pair{t.root, t.root};
       }},
      {"no controller",
       [](ModalPresentation& t) {
         return std::pair{t.root, std::shared_ptr<UIViewController>()};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshWindow();
    auto [presenter, controller] = c.arrange(*this);
    // Read after arranging, because some rows start with a controller already presented; unchanged
    // does not mean null.
    const auto presentedBefore = presenter->presentedViewController();
    const auto presentingBefore = controller ? controller->presentingViewController() : nullptr;
    bool completed = false;
    presenter->presentViewController(controller, false, [&] { completed = true; });
    // Runs the work already due, so a completion that was queued instead of called directly would
    // be caught too.
    DispatchQueue::main()->drainDue();
    EXPECT_FALSE(completed);
    EXPECT_EQ(presenter->presentedViewController(), presentedBefore);
    if (controller) {
      EXPECT_EQ(controller->presentingViewController(), presentingBefore);
    }
  }
}

TEST_F(ModalPresentation, DismissalDuringATransitionIsRefused) {
  auto presented = std::make_shared<UIViewController>();
  root->presentViewController(presented, true, note("presented"));
  // Asked for without animation, yet still refused: it doesn't cut the running presentation short,
  // and its completion is dropped, not postponed.
  root->dismissViewControllerAnimated(false, note("dismissed while presenting"));
  ASSERT_TRUE(RunLoop::runUntil([&] { return !events.empty(); }, kWait));

  root->dismissViewControllerAnimated(true, note("dismissed"));
  root->dismissViewControllerAnimated(true, note("dismissed twice"));
  ASSERT_TRUE(RunLoop::runUntil([&] { return events.size() == 2; }, kWait));
  // Gives a late second completion the chance to run before the list is compared.
  DispatchQueue::main()->drainDue();
  EXPECT_EQ(events, (std::vector<std::string>{"presented", "dismissed"}));

  // With nothing presented, dismissal does nothing and its completion is not called, so callers
  // can't rely on that completion as a signal to continue.
  root->dismissViewControllerAnimated(false, note("nothing to dismiss"));
  EXPECT_EQ(events.size(), 2u);
}

}  // namespace
