// The crop screen on the 390 by 844 screen (safe area 47 above, 34 below): its layout, zoom limits
// and first framing, the crop in view, and the one result its buttons give.

#include <gtest/gtest.h>

#include <optional>

#include "AvatarPictures.h"
#include "Dispatch/Dispatch.h"
#include "OrvantaAvatar/AvatarCropViewController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using Result = AvatarCropViewController::Result;

// The tests put the crop controller on a generated banded picture, drive it with layout passes and
// simulated taps, pinches and pans, then read back frames, zoom limits, the crop rectangle or the
// reported result. The fixture supplies a key window with a plain root controller and gathers what
// the completion handler reports in results_. Presentation is not animated, yet a result comes
// only after the run loop has turned, so a test that expects one must run the loop first. Geometry
// here is compared to a hundredth of a point.
void expectRect(CGRect actual, CGRect expected) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 0.01);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 0.01);
  EXPECT_NEAR(actual.size.width, expected.size.width, 0.01);
  EXPECT_NEAR(actual.size.height, expected.size.height, 0.01);
}

class AvatarCropViewControllerTest : public ::testing::Test {
 protected:
  // The thread is adopted as main before the window and controllers are made, and the waits below
  // run the loop on this same thread.
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    window_ = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    root_ = std::make_shared<UIViewController>();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }
  // The layout tests leave the crop screen up, so it is dismissed here; the check skips tests
  // whose screen has already gone.
  void TearDown() override {
    if (root_->presentedViewController()) root_->dismissViewControllerAnimated(false);
  }

  // The screen presented over the root, laid out.
  std::shared_ptr<AvatarCropViewController> present(std::shared_ptr<UIImage> picture) {
    // The handler holds the fixture by raw pointer, so the controller must not report after the
    // test has ended.
    auto crop = std::make_shared<AvatarCropViewController>(
        std::move(picture), [this](Result r) { results_.push_back(std::move(r)); });
    root_->presentViewController(crop, false);
    // Frames, zoom limits and the first framing are set by a layout pass, so one is forced before
    // a test reads them.
    crop->view()->layoutIfNeeded();
    return crop;
  }
  // Returns as soon as nothing is presented, or false if the screen is still up after 5 seconds.
  bool waitForDismissal() {
    return RunLoop::runUntil([&] { return !root_->presentedViewController(); }, 5s);
  }

  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIViewController> root_;
  std::vector<Result> results_;
};

TEST_F(AvatarCropViewControllerTest, LaysOutTheSquareAndFramesThePictureAtItsSmallestZoom) {
  const auto crop = present(testing::bandedPicture(400, 300));
  EXPECT_EQ(crop->modalPresentationStyle(), UIModalPresentationStyle::fullScreen);
  EXPECT_EQ(crop->title(), "裁剪头像");
  // The title starts 16 below the safe area (47 + 16 = 63), and the buttons end 16 above the lower
  // one (844 - 34 - 16 = 794 = 750 + 44).
  expectRect(crop->titleLabel()->frame(), CGRectMake(0, 63, 390, 24));
  expectRect(crop->cancelButton()->frame(), CGRectMake(24, 750, 120, 44));
  expectRect(crop->confirmButton()->frame(), CGRectMake(246, 750, 120, 44));
  // The side is 390 - 2 * 16 = 358. Its centre lies midway between the title's bottom (87) and the
  // buttons' top (750): 418.5 - 179 = 239.5.
  expectRect(crop->scrollView()->frame(), CGRectMake(16, 239.5, 358, 358));
  const auto& subviews = crop->view()->subviews();
  // Later subviews draw on top, so the scroll view must come first or the zoomed picture could
  // cover the title and buttons.
  ASSERT_EQ(subviews.size(), 4u);
  EXPECT_EQ(subviews[0], crop->scrollView());
  EXPECT_EQ(subviews[3], crop->confirmButton());
  EXPECT_EQ(crop->cancelButton()->accessibilityLabel(), "取消裁剪");
  EXPECT_EQ(crop->confirmButton()->currentTitle(), "使用照片");

  const auto scroll = crop->scrollView();
  // The smallest zoom makes the shorter side, 300, fill 358. The picture is then 477.33 wide, and
  // half the 119.33 of overhang is the offset, 59.67; divided by the zoom that gives the crop's x
  // of 50.
  EXPECT_NEAR(scroll->minimumZoomScale(), 358.0 / 300, 1e-9);
  EXPECT_NEAR(scroll->maximumZoomScale(), 6 * 358.0 / 300, 1e-9);
  EXPECT_NEAR(scroll->zoomScale(), 358.0 / 300, 1e-9);
  EXPECT_NEAR(scroll->contentOffset().x, (400 * 358.0 / 300 - 358) / 2, 0.01);
  EXPECT_NEAR(scroll->contentOffset().y, 0, 0.01);
  expectRect(crop->currentCropRect(), CGRectMake(50, 0, 300, 300));

  // Zoomed in and moved, the crop follows: twice the zoom shows half the side.
  ASSERT_TRUE(scroll->userPinch(2, CGPointMake(scroll->contentOffset().x + 179, 179)));
  // The pinch was about the square's centre, which shows the picture's centre (200, 150), so a
  // side of 150 starts at (125, 75).
  const CGRect zoomed = crop->currentCropRect();
  EXPECT_NEAR(zoomed.size.width, 150, 0.01);
  EXPECT_NEAR(zoomed.origin.x, 125, 0.5);
  EXPECT_NEAR(zoomed.origin.y, 75, 0.5);
  // A drag far past the edge is clamped at the picture's top left corner, with the zoom unchanged.
  ASSERT_TRUE(scroll->userPan(CGPointMake(1000, 1000)));
  expectRect(crop->currentCropRect(), CGRectMake(0, 0, 150, 150));
}

TEST_F(AvatarCropViewControllerTest, ASquarePictureFillsTheSquareAndCannotBePanned) {
  const auto crop = present(testing::bandedPicture(512, 512));
  const auto scroll = crop->scrollView();
  // At a zoom of 358/512 the content is exactly as large as the square, so there is no overhang to
  // pan into.
  scroll->userPan(CGPointMake(-80, 40));
  EXPECT_NEAR(scroll->contentOffset().x, 0, 1e-9);
  EXPECT_NEAR(scroll->contentOffset().y, 0, 1e-9);
  expectRect(crop->currentCropRect(), CGRectMake(0, 0, 512, 512));
}

TEST_F(AvatarCropViewControllerTest, LimitsFollowEachLayoutButTheFirstFramingHappensOnce) {
  const auto crop = present(testing::bandedPicture(400, 300));
  const auto scroll = crop->scrollView();
  // No room: no limits, and the framing waits for a pass that has room.
  auto narrow =
      std::make_shared<AvatarCropViewController>(testing::bandedPicture(400, 300), [](Result) {});
  // A width of 30 less the two margins of 16 is negative, so the limits stay at 1.
  narrow->view()->setFrame(CGRectMake(0, 0, 30, 844));
  narrow->view()->layoutIfNeeded();
  EXPECT_EQ(narrow->scrollView()->minimumZoomScale(), 1);
  narrow->view()->setFrame(CGRectMake(0, 0, 390, 844));
  narrow->view()->layoutIfNeeded();
  EXPECT_GT(narrow->scrollView()->minimumZoomScale(), 1);
  EXPECT_EQ(narrow->scrollView()->zoomScale(), narrow->scrollView()->minimumZoomScale());

  // A turn to landscape after the first framing: new frames and limits, the zoom left alone.
  scroll->userPinch(3, CGPointMake(200, 100));
  // The pinch multiplies the first zoom by 3, giving 3.58, which is below the maximum of 7.16 and
  // so is not clamped.
  const CGFloat zoom = scroll->zoomScale();
  crop->view()->setFrame(CGRectMake(0, 0, 844, 390));
  crop->view()->layoutIfNeeded();
  const CGFloat side = scroll->frame().size.width;
  EXPECT_LT(side, 358);
  EXPECT_NEAR(scroll->minimumZoomScale(), side / 300, 1e-9);
  EXPECT_NEAR(scroll->maximumZoomScale(), 6 * side / 300, 1e-9);
  EXPECT_NEAR(scroll->zoomScale(), zoom, 1e-9);
}

TEST_F(AvatarCropViewControllerTest, RepeatedTapsGiveOneRenderingOneDismissalAndOneResult) {
  const auto crop = present(testing::bandedPicture(400, 300));
  // The first tap turns both buttons off. The handlers are then called directly, past the buttons,
  // to show that the controller itself also ignores a second request.
  ASSERT_TRUE(crop->confirmButton()->userTap());
  EXPECT_FALSE(crop->confirmButton()->userTap());
  EXPECT_FALSE(crop->cancelButton()->userTap());
  crop->cancelTapped();
  crop->confirmTapped();
  EXPECT_FALSE(crop->scrollView()->isScrollEnabled());
  EXPECT_TRUE(results_.empty());  // reported once the dismissal has finished
  ASSERT_TRUE(waitForDismissal());
  // The condition is never true, so the loop runs for the full 50 ms and a second result would
  // have time to arrive.
  RunLoop::runUntil([] { return false; }, 50ms);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].kind(), Result::Case::encoded);
  EXPECT_EQ(results_[0].dataURL().rfind("data:image/jpeg;base64,", 0), 0u);
}

TEST_F(AvatarCropViewControllerTest, CancelReportsCancelledAndAnEmptyPictureFails) {
  const auto cancel = present(testing::bandedPicture(400, 300));
  ASSERT_TRUE(cancel->cancelButton()->userTap());
  ASSERT_TRUE(waitForDismissal());
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].kind(), Result::Case::cancelled);

  // A picture without pixels gets no zoom limits, and its rendering fails.
  const auto empty = present(std::make_shared<UIImage>(nullptr, 1));
  EXPECT_EQ(empty->scrollView()->minimumZoomScale(), 1);
  expectRect(empty->currentCropRect(), CGRectZero);
  // Confirming stays possible without a picture; the failure is reported through the same handler,
  // after the dismissal.
  ASSERT_TRUE(empty->confirmButton()->userTap());
  ASSERT_TRUE(waitForDismissal());
  ASSERT_EQ(results_.size(), 2u);
  EXPECT_EQ(results_[1].kind(), Result::Case::failed);
}

TEST_F(AvatarCropViewControllerTest, DismissedByOthersItReportsNothing) {
  const auto crop = present(testing::bandedPicture(400, 300));
  // This dismissal goes through neither button, so the handler must stay silent even after the
  // loop has run.
  crop->dismissViewControllerAnimated(false);
  RunLoop::runUntil([] { return false; }, 50ms);
  EXPECT_TRUE(results_.empty());
}

TEST(AvatarCropViewControllerDeathTest, RestoringFromAnArchiveEndsTheProcess) {
  // EXPECT_DEATH runs the call in a child process and matches its standard error against a regular
  // expression, hence the escaped brackets.
  NSCoder coder;
  EXPECT_DEATH(AvatarCropViewController::initWithCoder(coder), "init\\(coder:\\) is not supported");
}

}  // namespace
}  // namespace orvanta
