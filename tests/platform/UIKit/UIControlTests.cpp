/*
 * Exercises target-action and per-state button values on a button placed in a visible window.
 * Simulated taps go through userTap, which first decides whether a person could touch the control
 * and then sends the touch events to its targets. Direct sends skip that decision.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

// A plain struct, so targets need not derive from NSObject. Actions may take the sender or
// nothing.
struct Target {
  std::vector<std::string> calls;
  void tapped() { calls.push_back("tapped"); }
  void tappedBy(const std::shared_ptr<UIControl>& sender) {
    calls.push_back(sender ? "tappedBy" : "null sender");
  }
};

class UIControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    button = UIButton::buttonWithType(UIButtonType::system);
    // The tap tests need this: a button outside a window refuses taps.
    window->rootViewController()->view()->addSubview(button);
  }
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIButton> button;
};

TEST_F(UIControlTest, TapSendsTouchUpInsideToLiveTargetsOnly) {
  auto target = std::make_shared<Target>();
  button->addTarget(target, &Target::tapped, UIControlEventTouchUpInside);
  button->addTarget(target, &Target::tappedBy, UIControlEventTouchUpInside);
  button->addTarget(target, &Target::tapped, UIControlEventTouchDown);  // merges into the first
  ASSERT_TRUE(button->userTap());
  // One tap sends touch down and then touch up inside. The merged entry answers both, giving
  // tapped twice, and tappedBy follows in the order of registration.
  EXPECT_EQ(target->calls, (std::vector<std::string>{"tapped", "tapped", "tappedBy"}));
  // Counts distinct targets, not the actions registered for them.
  EXPECT_EQ(button->numberOfTargets(), 1u);

  // Held weakly: the button neither keeps the target alive nor calls it once it is gone.
  std::weak_ptr<Target> weak = target;
  target.reset();
  EXPECT_TRUE(weak.expired());
  // The result says whether the tap was accepted, not whether a target received it.
  EXPECT_TRUE(button->userTap());
  EXPECT_EQ(button->numberOfTargets(), 0u);
}

TEST_F(UIControlTest, TapIsRefusedWhenThePersonCouldNotTouchTheControl) {
  auto target = std::make_shared<Target>();
  button->addTarget(target, &Target::tapped, UIControlEventTouchUpInside);
  // Taps once with the condition broken and once with it mended. The second tap proves that this
  // condition alone caused the refusal, and leaves the button ready for the next check.
  auto check = [&](const char* why, auto&& spoil, auto&& mend) {
    SCOPED_TRACE(why);
    spoil();
    EXPECT_FALSE(button->userTap());
    mend();
    EXPECT_TRUE(button->userTap());
  };
  check(
      "disabled", [&] { button->setEnabled(false); }, [&] { button->setEnabled(true); });
  auto parent = window->rootViewController()->view();
  check(
      "superview hidden", [&] { parent->setHidden(true); }, [&] { parent->setHidden(false); });
  check(
      "transparent", [&] { button->setAlpha(0); }, [&] { button->setAlpha(1); });
  check(
      "no touches", [&] { parent->setUserInteractionEnabled(false); },
      [&] { parent->setUserInteractionEnabled(true); });
  check(
      "not in a window", [&] { button->removeFromSuperview(); },
      [&] { parent->addSubview(button); });
  // Five checks with one accepted tap each; the refused taps added nothing.
  EXPECT_EQ(target->calls.size(), 5u);
  // Sending actions directly ignores the state, as on the platform.
  button->setEnabled(false);
  button->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(target->calls.size(), 6u);
}

TEST_F(UIControlTest, ButtonStatesFallBackToNormal) {
  button->setTitle("使用照片", UIControlStateNormal);
  button->setTitle("Busy", UIControlStateDisabled);
  auto red = UIColor::redColor();
  button->setTitleColor(red, UIControlStateNormal);
  EXPECT_EQ(button->currentTitle(), "使用照片");
  EXPECT_EQ(button->titleForState(UIControlStateHighlighted), "使用照片");
  button->setEnabled(false);
  EXPECT_EQ(button->currentTitle(), "Busy");
  // No colour was set for the disabled state, so it takes the normal one, although the title has
  // its own.
  EXPECT_EQ(button->currentTitleColor(), red);
  // A null colour removes the entry, which lets the tint show below.
  button->setTitleColor(nullptr, UIControlStateNormal);
  button->setEnabled(true);
  button->setTintColor(UIColor::whiteColor());
  // An uncoloured system button's title takes the tint.
  EXPECT_TRUE(button->currentTitleColor()->isEqual(*UIColor::whiteColor()));
  EXPECT_EQ(button->titleLabel()->font()->pointSize(), 15);
  // The title label has been used by now, yet it is not listed as a subview.
  EXPECT_TRUE(button->subviews().empty());
}

}  // namespace
