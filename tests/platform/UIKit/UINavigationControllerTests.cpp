/*
 * Puts a container controller in a key window, acts on it as a user or a caller would, and checks
 * which child's view is on display. In both containers the chosen child's view is in the hierarchy
 * and the one it replaced has no superview. Bars are driven through their real buttons with
 * userTap, so the path from tap to change of screen is covered along with the state.
 */
#include <gtest/gtest.h>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIWindow.h"

namespace {

// The longest a test waits for a transition. runUntil ends as soon as its condition holds, so a
// passing run does not spend this time.
constexpr auto kWait = std::chrono::seconds(5);

TEST(UINavigationController, ShowsTheTopScreenUnderItsBarAndPopsWithTheBackButton) {
  RunLoop::adoptCurrentThreadAsMain();
  auto window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
  auto root = std::make_shared<UIViewController>();
  root->setTitle("验证手机号");
  auto nav = UINavigationController::initWithRootViewController(root);
  nav->navigationBar()->setTitleTextAttributes(
      {{NSForegroundColorAttributeName, UIColor::redColor()}});
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();

  auto bar = nav->navigationBar();
  // The bar covers the 47-point top inset plus its own 44 points, 91 in all. The root's view takes
  // the rest: 844 - 91 = 753 points, starting at y 91.
  EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 390, 47 + 44));
  EXPECT_EQ(root->view()->frame(), CGRectMake(0, 91, 390, 844 - 91));
  ASSERT_NE(bar->titleLabel(), nullptr);
  EXPECT_EQ(bar->titleLabel()->text(), "验证手机号");
  EXPECT_TRUE(bar->titleLabel()->textColor()->isEqual(*UIColor::redColor()));
  EXPECT_EQ(bar->titleLabel()->font()->weight(), UIFontWeightSemibold);
  EXPECT_EQ(bar->leftButton(), nullptr);  // no back button at the root
  EXPECT_EQ(root->navigationController(), nav);

  auto next = std::make_shared<UIViewController>();
  nav->pushViewController(next, true);
  // The stack changes at once even for an animated push: the new top is reported and the old view
  // is detached before the run loop turns.
  EXPECT_EQ(nav->topViewController(), next);
  EXPECT_EQ(nav->visibleViewController(), next);
  EXPECT_EQ(root->view()->superview(), nullptr);
  ASSERT_NE(bar->leftButton(), nullptr);
  EXPECT_EQ(bar->leftButton()->accessibilityLabel(), "Back");
  window->layoutIfNeeded();
  ASSERT_TRUE(bar->leftButton()->userTap());
  EXPECT_EQ(nav->topViewController(), root);
  // Popping with only the root left returns null and removes nothing, so a caller can't empty the
  // stack this way.
  EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);  // the root stays

  // A screen presented from a child is presented by the container, and is what is visible.
  auto sheet = std::make_shared<UIViewController>();
  root->presentViewController(sheet, true);
  EXPECT_EQ(nav->presentedViewController(), sheet);
  EXPECT_EQ(nav->visibleViewController(), sheet);
  // The presentation was animated, so it is run to its end here before the controllers go out of
  // scope.
  EXPECT_TRUE(RunLoop::runUntil([&] { return !sheet->isBeingPresented(); }, kWait));
}

TEST(UITabBarController, SelectsAScreenByTapOrIndex) {
  RunLoop::adoptCurrentThreadAsMain();
  auto window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
  auto tabs = std::make_shared<UITabBarController>();
  auto a = std::make_shared<UIViewController>(), b = std::make_shared<UIViewController>();
  b->setTitle("Second");
  // Null entries and repeats are dropped, the first occurrence keeping its place: {a, b, nullptr,
  // a} becomes {a, b}, with two buttons to match.
  tabs->setViewControllers({a, b, nullptr, a});
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  ASSERT_EQ(tabs->viewControllers().size(), 2u);
  EXPECT_EQ(tabs->selectedViewController(), a);
  ASSERT_EQ(tabs->tabBar()->buttons().size(), 2u);
  EXPECT_EQ(tabs->tabBar()->buttons()[1]->currentTitle(), "Second");
  ASSERT_TRUE(tabs->tabBar()->buttons()[1]->userTap());
  EXPECT_EQ(tabs->selectedViewController(), b);
  EXPECT_EQ(b->view()->superview(), tabs->view());
  EXPECT_EQ(a->view()->superview(), nullptr);
  // An index past the last tab is ignored, not clamped or wrapped. The earlier tap had already
  // selected 1, so the lines above it matter to this check.
  tabs->setSelectedIndex(7);
  EXPECT_EQ(tabs->selectedIndex(), 1);
}

}  // namespace
