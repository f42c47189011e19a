// The stack view's layout against frames worked out by hand: a plain view asks for the size it
// has, so each case's views say what they want through their starting frames.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIStackView.h"

namespace {

// The natural size becomes the view's starting frame, which is the size a plain view asks for.
struct Child {
  CGSize natural;
  UIStackViewArrangement arrangement{};
  bool hidden = false;
};

// One layout in a 200 × 100 stack. Hidden children get no entry in frames, so its length must
// equal the number of visible ones.
struct Case {
  const char* name;
  UILayoutConstraintAxis axis;
  UIStackViewAlignment alignment;
  UIStackViewDistribution distribution;
  CGFloat spacing;
  UIEdgeInsets margins;  // arranged inside them
  UIStackViewAlignment slack;
  std::vector<Child> children;
  std::vector<CGRect> frames;  // of the visible children, in order
};

constexpr auto V = UILayoutConstraintAxis::vertical;
constexpr auto H = UILayoutConstraintAxis::horizontal;
constexpr auto fill = UIStackViewAlignment::fill;
constexpr auto leading = UIStackViewAlignment::leading;
constexpr auto center = UIStackViewAlignment::center;
constexpr auto trailing = UIStackViewAlignment::trailing;
constexpr auto fillD = UIStackViewDistribution::fill;

// Shares are relative to each other: flex(1) beside flex(3) in a 200-wide row gives 50 and 150.
// The natural widths of 10 are not added on top, which would give 55 and 145.
UIStackViewArrangement flex(CGFloat share) {
  UIStackViewArrangement a;
  a.flex = share;
  return a;
}

TEST(UIStackViewTest, LaysOutByAxisAlignmentDistributionFlexMarginsAndHiddenViews) {
  RunLoop::adoptCurrentThreadAsMain();
  UIStackViewArrangement fixed;
  fixed.width = 50;
  fixed.height = 30;
  // The insets run top, left, bottom, right. After a 20-high view, this one starts at y = 20 + 5 =
  // 25 and x = 10, leaving 190 of the 200 width.
  UIStackViewArrangement margined;
  margined.margin = {5, 10, 0, 0};
  // Some of the sums behind the frames: equal widths are (200 - 2 × 10) / 3 = 60, so the views
  // start at 0, 70 and 140. Equal spacing shares 100 - 60 = 40 over two gaps of 20. Centred slack
  // puts half of 100 - 30 before the first view, at y = 35. In the first column the second view
  // starts at 5 + 20 + 10 = 35.
  const Case cases[] = {
      {"column, filled across, spaced, inside margins",
       V,
       fill,
       fillD,
       10,
       {5, 5, 5, 5},
       leading,
       {{{40, 20}}, {{30, 10}}},
       {CGRectMake(5, 5, 190, 20), CGRectMake(5, 35, 190, 10)}},
      {"column, centred across",
       V,
       center,
       fillD,
       0,
       {},
       leading,
       {{{40, 20}}, {{30, 10}}},
       {CGRectMake(80, 0, 40, 20), CGRectMake(85, 20, 30, 10)}},
      {"row, two flexes share what is left, at the bottom",
       H,
       trailing,
       fillD,
       0,
       {},
       leading,
       {{{40, 20}}, {{10, 10}, flex(1)}, {{10, 10}, flex(1)}},
       {CGRectMake(0, 80, 40, 20), CGRectMake(40, 90, 80, 10), CGRectMake(120, 90, 80, 10)}},
      {"row, flex by share",
       H,
       leading,
       fillD,
       0,
       {},
       leading,
       {{{10, 10}, flex(1)}, {{10, 10}, flex(3)}},
       {CGRectMake(0, 0, 50, 10), CGRectMake(50, 0, 150, 10)}},
      {"row, equal widths",
       H,
       fill,
       UIStackViewDistribution::fillEqually,
       10,
       {},
       leading,
       {{{10, 10}}, {{90, 10}}, {{10, 10}}},
       {CGRectMake(0, 0, 60, 100), CGRectMake(70, 0, 60, 100), CGRectMake(140, 0, 60, 100)}},
      {"column, equal spacing",
       V,
       fill,
       UIStackViewDistribution::equalSpacing,
       0,
       {},
       leading,
       {{{10, 20}}, {{10, 10}}, {{10, 30}}},
       {CGRectMake(0, 0, 200, 20), CGRectMake(0, 40, 200, 10), CGRectMake(0, 70, 200, 30)}},
      {"a hidden view takes no room; a margin does",
       V,
       fill,
       fillD,
       0,
       {},
       leading,
       {{{10, 20}}, {{10, 50}, {}, true}, {{10, 10}, margined}},
       {CGRectMake(0, 0, 200, 20), CGRectMake(10, 25, 190, 10)}},
      {"a fixed size wins over filling",
       V,
       fill,
       fillD,
       0,
       {},
       leading,
       {{{10, 10}, fixed}},
       {CGRectMake(0, 0, 50, 30)}},
      {"what nothing takes is split before and after",
       V,
       fill,
       fillD,
       0,
       {},
       center,
       {{{10, 20}}, {{10, 10}}},
       {CGRectMake(0, 35, 200, 20), CGRectMake(0, 55, 200, 10)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stack = std::make_shared<UIStackView>(CGRectMake(0, 0, 200, 100));
    stack->setAxis(c.axis);
    stack->setAlignment(c.alignment);
    stack->setDistribution(c.distribution);
    stack->setSpacing(c.spacing);
    stack->setLayoutMargins(c.margins);
    // Turned on for all cases; those with zero margins are laid out over the full bounds.
    stack->setLayoutMarginsRelativeArrangement(true);
    stack->setSlackAlignment(c.slack);
    std::vector<std::shared_ptr<UIView>> visible;
    for (const auto& child : c.children) {
      auto view =
          std::make_shared<UIView>(CGRectMake(0, 0, child.natural.width, child.natural.height));
      view->setHidden(child.hidden);
      stack->addArrangedSubview(view);
      // Set after the view is added, and for hidden views too, so that a hidden view's 50 points
      // must be ignored by the layout itself.
      stack->setArrangement(view, child.arrangement);
      if (!child.hidden) visible.push_back(view);
    }
    // Forces the layout now, as the frames are read directly below with no run loop turning.
    stack->layoutIfNeeded();
    // Fatal on purpose: the loop indexes c.frames by the position in visible.
    ASSERT_EQ(visible.size(), c.frames.size());
    for (std::size_t i = 0; i < visible.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(visible[i]->frame(), c.frames[i]);
    }
  }
}

// What a stack asks for is what its views take, so that a column in a list is as tall as its
// rows and a column in a row as wide as its widest view.
TEST(UIStackViewTest, AsksForTheRoomItsViewsTake) {
  RunLoop::adoptCurrentThreadAsMain();
  auto stack = std::make_shared<UIStackView>();
  stack->setAxis(UILayoutConstraintAxis::vertical);
  stack->setSpacing(10);
  stack->setLayoutMargins({5, 5, 5, 5});
  stack->setLayoutMarginsRelativeArrangement(true);
  stack->addArrangedSubview(std::make_shared<UIView>(CGRectMake(0, 0, 40, 20)));
  stack->addArrangedSubview(std::make_shared<UIView>(CGRectMake(0, 0, 30, 10)));
  // The width is the widest view plus margins, 40 + 10 = 50, not the 200 offered. The height is 20
  // + 10 for the views, 10 for the gap and 10 for the margins. Infinity leaves the stacking axis
  // unbounded.
  EXPECT_EQ(stack->sizeThatFits({200, std::numeric_limits<CGFloat>::infinity()}), (CGSize{50, 50}));
  stack->setAxis(UILayoutConstraintAxis::horizontal);
  // The same views in a row swap the roles: 40 + 30 + 10 + 10 = 90 wide, and the tallest view plus
  // margins, 20 + 10 = 30, high.
  EXPECT_EQ(stack->sizeThatFits({std::numeric_limits<CGFloat>::infinity(), 100}), (CGSize{90, 30}));
}

}  // namespace
