/*
 * Shows a picture in a zoomable scroll view clipped to a square and turns the part in view into a
 * data URL. viewDidLoad builds the views, and each layout pass places them and derives the zoom
 * limits from the square's size. Either button goes through beginFinishing, which lets one tap
 * through, and then dismissReporting, which hands the outcome to the completion. The crop is
 * worked out from the scroll view's zoom and offset when the person confirms, so no separate crop
 * state is kept.
 */
#include "OrvantaAvatar/AvatarCropViewController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "OrvantaAvatar/AvatarCropRenderer.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"

namespace orvanta {

AvatarCropViewController::AvatarCropViewController(std::shared_ptr<UIImage> image,
                                                   Completion completion)
    : image_(std::move(image)),
      completion_(std::move(completion)),
      scrollView_(std::make_shared<UIScrollView>()),
      imageView_(std::make_shared<UIImageView>()),
      titleLabel_(std::make_shared<UILabel>()),
      cancelButton_(UIButton::buttonWithType(UIButtonType::system)),
      confirmButton_(UIButton::buttonWithType(UIButtonType::system)) {
  setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
}

std::shared_ptr<AvatarCropViewController> AvatarCropViewController::initWithCoder(NSCoder&) {
  std::fputs("Fatal error: init(coder:) is not supported\n", stderr);
  std::abort();
}

void AvatarCropViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const auto root = view();
  root->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
  setTitle("裁剪头像");

  auto self = sharedAs<AvatarCropViewController>();
  scrollView_->setDelegate(self);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  // With bouncing off, a drag cannot pull the picture's edge into the square; setBouncesZoom below
  // does the same for a pinch past the limits.
  scrollView_->setBounces(false);
  scrollView_->setAlwaysBounceHorizontal(false);
  scrollView_->setAlwaysBounceVertical(false);
  scrollView_->setBouncesZoom(false);
  scrollView_->setClipsToBounds(true);
  scrollView_->layer()->setCornerRadius(8);
  scrollView_->setAccessibilityLabel("头像裁剪区域");

  // A null image counts as zero by zero: layout then stops before the zoom limits, currentCropRect
  // gives the zero rectangle, and confirming ends as failed.
  const CGSize pictureSize = image_ ? image_->size() : CGSizeMake(0, 0);
  imageView_->setImage(image_);
  imageView_->setFrame(CGRectMake(0, 0, pictureSize.width, pictureSize.height));
  imageView_->setContentMode(UIViewContentMode::scaleAspectFit);
  scrollView_->addSubview(imageView_);
  scrollView_->setContentSize(pictureSize);
  root->addSubview(scrollView_);

  titleLabel_->setText("裁剪头像");
  titleLabel_->setFont(UIFont::systemFontOfSize(17, UIFontWeightSemibold));
  titleLabel_->setTextColor(UIColor::whiteColor());
  titleLabel_->setTextAlignment(NSTextAlignment::center);
  root->addSubview(titleLabel_);

  cancelButton_->setTitle("取消", UIControlStateNormal);
  cancelButton_->setAccessibilityLabel("取消裁剪");
  cancelButton_->setTintColor(UIColor::whiteColor());
  cancelButton_->addTarget(self, &AvatarCropViewController::cancelTapped,
                           UIControlEventTouchUpInside);
  root->addSubview(cancelButton_);

  confirmButton_->setTitle("使用照片", UIControlStateNormal);
  confirmButton_->setAccessibilityLabel("使用照片");
  confirmButton_->setTintColor(UIColor::whiteColor());
  confirmButton_->titleLabel()->setFont(UIFont::systemFontOfSize(17, UIFontWeightSemibold));
  confirmButton_->addTarget(self, &AvatarCropViewController::confirmTapped,
                            UIControlEventTouchUpInside);
  root->addSubview(confirmButton_);
}

void AvatarCropViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const auto root = view();
  const CGRect bounds = root->bounds();
  const CGFloat w = bounds.size.width, h = bounds.size.height;
  const UIEdgeInsets safe = root->safeAreaInsets();

  titleLabel_->setFrame(CGRectMake(0, safe.top + 16, w, 24));
  // The buttons' bottom edge lies 16 points above the bottom of the safe area.
  const CGFloat y = h - safe.bottom - 44 - 16;
  cancelButton_->setFrame(CGRectMake(24, y, 120, 44));
  confirmButton_->setFrame(CGRectMake(w - 144, y, 120, 44));
  // The free band between the title and the buttons holds the square, centred, at least 16
  // points from the sides.
  const CGFloat a = CGRectGetMaxY(titleLabel_->frame()) + 12;
  // On a 390 by 844 view with safe insets of 47 and 34, y is 750 and a is 99, so d is 639 and the
  // width decides: s is 358 and the square starts at (16, 239.5).
  const CGFloat d = (y - 12) - a;
  const CGFloat s = std::min(d, w - 32);
  scrollView_->setFrame(CGRectMake((w - s) * 0.5, a + (d - s) * 0.5, s, s));

  // The limits follow the square on every pass, so that a change of size keeps them right.
  const CGSize picture = image_ ? image_->size() : CGSizeMake(0, 0);
  const CGFloat m = std::min(picture.height, picture.width);
  // Guards the division and also stops a pass whose view is still too small for a square.
  // didCenterInitialZoom_ stays false then, so the first usable pass does the centring.
  if (!(m > 0) || !(s > 0)) return;
  // At the smallest zoom the picture's shorter side spans the square exactly.
  scrollView_->setMinimumZoomScale(s / m);
  scrollView_->setMaximumZoomScale(6 * scrollView_->minimumZoomScale());

  if (didCenterInitialZoom_) return;
  didCenterInitialZoom_ = true;
  // The zoom comes first because it rescales contentSize, from which the offset is taken. A 400 by
  // 600 picture in a 300 point square has a smallest zoom of 0.75, so the content becomes 300 by
  // 450 and the offset (0, 75).
  scrollView_->setZoomScale(scrollView_->minimumZoomScale(), false);
  const CGSize content = scrollView_->contentSize();
  scrollView_->setContentOffset(CGPointMake((content.width - s) * 0.5, (content.height - s) * 0.5),
                                false);
}

std::shared_ptr<UIView> AvatarCropViewController::viewForZoomingInScrollView(
    const std::shared_ptr<UIScrollView>&) {
  return imageView_;
}

// Offset and bounds are in zoomed points, so dividing by the zoom gives picture points. For a 400
// by 600 picture at zoom 0.75, a 300 point square and offset (0, 75), the result is (0, 100, 400,
// 400).
CGRect AvatarCropViewController::currentCropRect() const {
  const CGFloat z = scrollView_->zoomScale();
  if (!(z > 0)) return CGRectZero;
  const CGRect bounds = scrollView_->bounds();
  const CGSize picture = image_ ? image_->size() : CGSizeMake(0, 0);
  // The picture's own sides cap the square, so rounding in the division cannot push the upper
  // limits of x and y below zero.
  const CGFloat s =
      std::min({bounds.size.width / z, bounds.size.height / z, picture.width, picture.height});
  if (!(s > 0)) return CGRectZero;
  const CGPoint offset = scrollView_->contentOffset();
  const CGFloat x = std::min(std::max(offset.x / z, CGFloat(0)), picture.width - s);
  const CGFloat y = std::min(std::max(offset.y / z, CGFloat(0)), picture.height - s);
  return CGRectMake(x, y, s, s);
}

bool AvatarCropViewController::beginFinishing() {
  // The flag is not set back, so a second tap, on either button, cannot start another dismissal or
  // report.
  if (isFinishing_) return false;
  isFinishing_ = true;
  cancelButton_->setEnabled(false);
  confirmButton_->setEnabled(false);
  scrollView_->setScrollEnabled(false);
  return true;
}

void AvatarCropViewController::dismissReporting(Result result) {
  std::weak_ptr<AvatarCropViewController> weak = sharedAs<AvatarCropViewController>();
  dismissViewControllerAnimated(true, [weak, result = std::move(result)] {
    auto self = weak.lock();
    if (!self) return;
    // The completion is taken out of the field before the call, so it can run once at most and
    // whatever it captured is released afterwards.
    if (auto completion = std::exchange(self->completion_, nullptr)) completion(result);
  });
}

void AvatarCropViewController::cancelTapped() {
  if (!beginFinishing()) return;
  dismissReporting(Result::cancelled());
}

void AvatarCropViewController::confirmTapped() {
  if (!beginFinishing()) return;
  const CGRect crop = currentCropRect();
  // Rendered here, before the dismissal starts; a failure is reported, never passed on.
  std::optional<std::string> dataURL;
  // dataURL left empty marks the failure. The zero rectangle ends here too, since the renderer
  // throws for a crop without area.
  try {
    dataURL = renderCropDataURL(image_, crop);
  } catch (...) {
  }
  dismissReporting(dataURL ? Result::encoded(std::move(*dataURL)) : Result::failed());
}

}  // namespace orvanta
