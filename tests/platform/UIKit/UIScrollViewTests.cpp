/*
 * Checks the arithmetic of scrolling and zooming by feeding gestures and setters to a small scroll
 * view and reading back offset, zoom and content size. A table covers single gestures, each on a
 * fresh Scene with bouncing off so that clamping shows at once. Separate tests cover bouncing and
 * animated changes, which need the run loop to turn before their final values appear. Offsets are
 * in zoomed content points, so a change of zoom moves the offset as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIScrollView.h"

namespace {

constexpr auto kWait = std::chrono::seconds(5);
constexpr CGFloat nan = std::numeric_limits<CGFloat>::quiet_NaN();
constexpr CGFloat inf = std::numeric_limits<CGFloat>::infinity();

// Names the view to zoom and counts callbacks. The tests replace view to make zooming impossible.
class Zooming : public UIScrollViewDelegate {
 public:
  std::shared_ptr<UIView> view;
  int zooms = 0, scrolls = 0;
  std::shared_ptr<UIView> viewForZoomingInScrollView(
      const std::shared_ptr<UIScrollView>&) override {
    return view;
  }
  void scrollViewDidZoom(const std::shared_ptr<UIScrollView>&) override { ++zooms; }
  void scrollViewDidScroll(const std::shared_ptr<UIScrollView>&) override { ++scrolls; }
};

// A 100 × 100 window on a 200 × 100 picture at zoom 1, zoomable from 0.5 to 3.
struct Scene {
  std::shared_ptr<UIScrollView> scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 100, 100));
  std::shared_ptr<Zooming> delegate = std::make_shared<Zooming>();
  Scene() {
    delegate->view = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
    scroll->addSubview(delegate->view);
    scroll->setContentSize({200, 100});
    scroll->setDelegate(delegate);
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(3);
    // With bouncing on, a pan may pass the edge and return later; the table expects the clamped
    // offset straight after the gesture.
    scroll->setBounces(false);
  }
};

// One row: the starting state, the gesture, and the state expected afterwards. Refused gestures
// expect zoom 1 and the starting offset, that is, no change at all.
struct Gesture {
  std::string name;
  CGPoint startOffset;
  UIEdgeInsets inset;
  bool scrollEnabled;
  enum { pan, pinch } kind;
  // For a pan, the distance the finger moved; for a pinch, the point between the fingers in
  // content coordinates, not relative to the visible window. In the scrolled row the offset is 100
  // and the point 150, so the fingers are 50 into the window. At zoom 2 the point lies at 300, and
  // 300 - 50 gives the offset 250.
  CGPoint translationOrLocation;
  // Used by pinches only; pan rows leave it at 0. It multiplies the current zoom, and the product
  // is then held between the minimum and maximum.
  CGFloat scale;
  bool accepted;
  CGFloat zoom;
  // Without insets, x runs from 0 to content width minus window width: 200 - 100 = 100 at zoom 1.
  // Insets of 10 widen that range to -10 through 110, and the y range from just 0 to -10 through
  // 10.
  CGPoint offset;
};

TEST(UIScrollView, PansAndPinchesFollowTheFingersAndStayInTheContent) {
  RunLoop::adoptCurrentThreadAsMain();
  const UIEdgeInsets none{};
  const std::vector<Gesture> table = {
      // The content point under the fingers stays under them: (50, 50) at zoom 2 is at 100, 100.
      {"pinch about a point keeps it",
       {0, 0},
       none,
       true,
       Gesture::pinch,
       {50, 50},
       2,
       true,
       2,
       {50, 50}},
      {"pinch about a point of scrolled content",
       {100, 0},
       none,
       true,
       Gesture::pinch,
       {150, 50},
       2,
       true,
       2,
       {250, 50}},
      {"pinch stops at the maximum",
       {0, 0},
       none,
       true,
       Gesture::pinch,
       {0, 0},
       10,
       true,
       3,
       {0, 0}},
      // At 0.5 the picture is 100 × 50: the offset the point would want (-25, -25) is clamped.
      {"pinch stops at the minimum and clamps",
       {0, 0},
       none,
       true,
       Gesture::pinch,
       {50, 50},
       0.1,
       true,
       0.5,
       {0, 0}},
      {"pinch works with scrolling disabled",
       {0, 0},
       none,
       false,
       Gesture::pinch,
       {0, 0},
       2,
       true,
       2,
       {0, 0}},
      {"pan moves against the finger",
       {0, 0},
       none,
       true,
       Gesture::pan,
       {-30, 0},
       0,
       true,
       1,
       {30, 0}},
      {"pan clamps at the left and top edges",
       {10, 0},
       none,
       true,
       Gesture::pan,
       {30, 30},
       0,
       true,
       1,
       {0, 0}},
      {"pan clamps at the right and bottom edges",
       {0, 0},
       none,
       true,
       Gesture::pan,
       {-500, -500},
       0,
       true,
       1,
       {100, 0}},
      {"pan reaches into the insets",
       {0, 0},
       {10, 10, 10, 10},
       true,
       Gesture::pan,
       {30, 30},
       0,
       true,
       1,
       {-10, -10}},
      {"pan to the far inset",
       {0, 0},
       {10, 10, 10, 10},
       true,
       Gesture::pan,
       {-500, -500},
       0,
       true,
       1,
       {110, 10}},
      {"pan with scrolling disabled",
       {20, 0},
       none,
       false,
       Gesture::pan,
       {-30, 0},
       0,
       false,
       1,
       {20, 0}},
      {"pan by a non-finite distance",
       {20, 0},
       none,
       true,
       Gesture::pan,
       {nan, 0},
       0,
       false,
       1,
       {20, 0}},
      {"pinch by zero", {20, 0}, none, true, Gesture::pinch, {50, 50}, 0, false, 1, {20, 0}},
      {"pinch by a negative scale",
       {20, 0},
       none,
       true,
       Gesture::pinch,
       {50, 50},
       -2,
       false,
       1,
       {20, 0}},
      {"pinch by NaN", {20, 0}, none, true, Gesture::pinch, {50, 50}, nan, false, 1, {20, 0}},
      {"pinch by infinity", {20, 0}, none, true, Gesture::pinch, {50, 50}, inf, false, 1, {20, 0}},
  };
  for (const auto& g : table) {
    SCOPED_TRACE(g.name);
    // A new scene for each row, so that zoom and offset can't leak from one gesture into the next.
    Scene s;
    s.scroll->setContentInset(g.inset);
    s.scroll->setContentOffset(g.startOffset);
    s.scroll->setScrollEnabled(g.scrollEnabled);
    const bool accepted = g.kind == Gesture::pan
                              ? s.scroll->userPan(g.translationOrLocation)
                              : s.scroll->userPinch(g.scale, g.translationOrLocation);
    // Compared before the numbers, since a refused gesture must both return false and leave the
    // state alone.
    EXPECT_EQ(accepted, g.accepted);
    EXPECT_DOUBLE_EQ(s.scroll->zoomScale(), g.zoom);
    EXPECT_DOUBLE_EQ(s.scroll->contentOffset().x, g.offset.x);
    EXPECT_DOUBLE_EQ(s.scroll->contentOffset().y, g.offset.y);
    // The content size follows the zoom, and the zooming view sits at the content's origin.
    EXPECT_DOUBLE_EQ(s.scroll->contentSize().width, 200 * g.zoom);
    EXPECT_DOUBLE_EQ(s.scroll->contentSize().height, 100 * g.zoom);
    EXPECT_EQ(s.delegate->view->frame().origin, CGPointZero);
  }
}

TEST(UIScrollView, PinchWithoutAZoomingViewIsRefused) {
  RunLoop::adoptCurrentThreadAsMain();
  Scene s;
  // The old picture is still a subview, but the delegate now names a view outside the scroll view,
  // and that answer is what decides.
  s.delegate->view = std::make_shared<UIView>();  // not a subview: cannot be zoomed
  EXPECT_FALSE(s.scroll->userPinch(2, {50, 50}));
  s.scroll->setDelegate(nullptr);
  EXPECT_FALSE(s.scroll->userPinch(2, {50, 50}));
  EXPECT_EQ(s.scroll->zoomScale(), 1);
}

TEST(UIScrollView, BouncingPanOvershootsThenSpringsBackOnALaterTurn) {
  RunLoop::adoptCurrentThreadAsMain();
  Scene s;
  s.scroll->setBounces(true);
  ASSERT_TRUE(s.scroll->userPan({40, 0}));
  // The overshoot is the full 40 points, with no damping, and is visible right after the pan. The
  // return to zero needs the run loop.
  EXPECT_EQ(s.scroll->contentOffset(), (CGPoint{-40, 0}));
  EXPECT_TRUE(RunLoop::runUntil([&] { return s.scroll->contentOffset() == CGPointZero; }, kWait));
}

TEST(UIScrollView, ZoomSettersClampAndAnimatedOnesFinishLater) {
  RunLoop::adoptCurrentThreadAsMain();
  Scene s;
  s.scroll->setZoomScale(0.1);
  EXPECT_EQ(s.scroll->zoomScale(), 0.5);
  // NaN is ignored, keeping the last zoom. It can't be left to ordinary clamping, because
  // comparisons with NaN are false.
  s.scroll->setZoomScale(nan);
  EXPECT_EQ(s.scroll->zoomScale(), 0.5);
  s.scroll->setZoomScale(2.5);
  EXPECT_EQ(s.scroll->contentSize(), (CGSize{500, 250}));
  EXPECT_GT(s.delegate->zooms, 0);

  // Taken before the animated calls, so the later check counts only scroll callbacks that come
  // after this point.
  const int scrolls = s.delegate->scrolls;
  // Both changes are queued, not applied. The zoom therefore has to work from the offset in force
  // when its turn comes, {120, 30}, not from the one at the time of the call.
  s.scroll->setContentOffset({120, 30}, true);
  s.scroll->setZoomScale(3, true);
  EXPECT_EQ(s.scroll->zoomScale(), 2.5);  // not yet: the animations have not run
  EXPECT_EQ(s.scroll->contentOffset(), (CGPoint{200, 150}));  // 50 × 5 - 50, clamped below
  // In order: the offset, then the zoom about the middle of the view it shows.
  ASSERT_TRUE(RunLoop::runUntil([&] { return s.scroll->zoomScale() == 3; }, kWait));
  EXPECT_EQ(s.scroll->contentSize(), (CGSize{600, 300}));
  // The middle of the window is at 120 + 50 = 170 across and 30 + 50 = 80 down. Going from 2.5 to
  // 3 multiplies by 1.2, giving 204 - 50 = 154 and 96 - 50 = 46. The small tolerance absorbs
  // rounding in that factor.
  EXPECT_NEAR(s.scroll->contentOffset().x, 170 * 1.2 - 50, 1e-9);
  EXPECT_NEAR(s.scroll->contentOffset().y, 80 * 1.2 - 50, 1e-9);
  EXPECT_GT(s.delegate->scrolls, scrolls);

  // zoomToRect fills the view with the rectangle of the picture, centred.
  s.scroll->zoomToRect(CGRectMake(50, 25, 50, 50), false);
  EXPECT_EQ(s.scroll->zoomScale(), 2);
  EXPECT_EQ(s.scroll->contentOffset(), (CGPoint{100, 50}));
}

}  // namespace
