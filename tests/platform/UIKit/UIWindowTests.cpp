/*
 * Checks how a window sizes its root controller's view and how key status passes between windows
 * of one scene. The fixture first makes the test's thread the main one, because a test waits for
 * layout by running the main run loop. Results are read back through the window, the application
 * and the scene, which must agree on which window is key.
 */
#include <gtest/gtest.h>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "UIKit/UIWindowScene.h"

namespace {

class UIWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { RunLoop::adoptCurrentThreadAsMain(); }
};

class LayoutCounting : public UIViewController {
 public:
  int loads = 0;
  // One entry for each layout pass, oldest first, so back() is the size after the latest pass.
  std::vector<CGSize> laidOutSizes;
  void viewDidLoad() override { ++loads; }
  void viewDidLayoutSubviews() override { laidOutSizes.push_back(view()->bounds().size); }
};

TEST_F(UIWindowTest, RootViewControllersViewFillsTheWindow) {
  auto window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
  // The window is still hidden while the root controller is set, so the load and the frame checked
  // below do not depend on it being shown.
  EXPECT_TRUE(window->isHidden());
  auto first = std::make_shared<LayoutCounting>();
  window->setRootViewController(first);
  EXPECT_EQ(first->loads, 1);
  ASSERT_EQ(window->subviews().size(), 1u);
  EXPECT_EQ(window->subviews().front(), first->view());
  EXPECT_EQ(first->view()->frame(), CGRectMake(0, 0, 390, 844));
  EXPECT_EQ(first->view()->window(), window);

  // The window's layout follows its size, and the controller hears of each pass.
  window->makeKeyAndVisible();
  // The first pass may come later from the run loop, so the test waits for it, for at most five
  // seconds.
  ASSERT_TRUE(
      RunLoop::runUntil([&] { return !first->laidOutSizes.empty(); }, std::chrono::seconds(5)));
  window->setFrame(CGRectMake(0, 0, 844, 390));
  // Forces the pass now, so the swapped size, 844 by 390, can be checked without running the loop.
  window->layoutIfNeeded();
  EXPECT_EQ(first->view()->frame(), CGRectMake(0, 0, 844, 390));
  EXPECT_EQ(first->laidOutSizes.back(), (CGSize{844, 390}));

  auto second = std::make_shared<UIViewController>();
  window->setRootViewController(second);
  EXPECT_EQ(first->view()->superview(), nullptr);
  EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<UIView>>{second->view()}));
  EXPECT_EQ(window->rootViewController(), second);
}

TEST_F(UIWindowTest, MakeKeyAndVisibleMovesKeyStatusWithinTheScene) {
  auto app = UIApplication::sharedApplication();
  ASSERT_EQ(app->connectedScenes().size(), 1u);
  auto scene = app->connectedScenes().front();

  auto first = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
  auto second = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
  EXPECT_EQ(first->windowScene(), scene);
  EXPECT_FALSE(first->isKeyWindow());

  first->makeKeyAndVisible();
  EXPECT_FALSE(first->isHidden());
  EXPECT_TRUE(first->isKeyWindow());
  EXPECT_EQ(app->keyWindow(), first);
  EXPECT_EQ(scene->keyWindow(), first);

  second->makeKeyAndVisible();
  EXPECT_FALSE(first->isKeyWindow());
  EXPECT_TRUE(second->isKeyWindow());
  EXPECT_EQ(app->keyWindow(), second);

  // The scene does not keep windows alive.
  second.reset();
  // Key status does not fall back to the first window, though that one is still in the scene.
  EXPECT_EQ(app->keyWindow(), nullptr);
  EXPECT_EQ(scene->windows(), (std::vector<std::shared_ptr<UIWindow>>{first}));

  // A window made without a scene joins the application's on becoming key.
  auto loose = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
  EXPECT_EQ(loose->windowScene(), nullptr);
  loose->makeKeyAndVisible();
  EXPECT_EQ(loose->windowScene(), scene);
  EXPECT_EQ(app->keyWindow(), loose);
}

}  // namespace
