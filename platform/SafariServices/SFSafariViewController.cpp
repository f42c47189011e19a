/*
 * Draws a full-screen sheet: a tinted bar with the URL's host and a button that dismisses it, and
 * the whole address as text below. The views are created in viewDidLoad() and placed in
 * viewDidLayoutSubviews(), which uses them unchecked and so depends on that order. The tint is
 * stored apart from the bar, so it may be set before or after the view loads.
 */
#include "SafariServices/SFSafariViewController.h"

#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIModalPresentationStyle.h"
#include "UIKit/UIView.h"

namespace {
constexpr CGFloat kBarHeight = 44;
}

SFSafariViewController::SFSafariViewController(std::shared_ptr<NSURL> url) : url_(std::move(url)) {
  setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
}

std::shared_ptr<SFSafariViewController> SFSafariViewController::initWithURL(
    std::shared_ptr<NSURL> url) {
  return std::make_shared<SFSafariViewController>(std::move(url));
}

void SFSafariViewController::setPreferredControlTintColor(std::shared_ptr<UIColor> color) {
  tint_ = std::move(color);
  // Before the view loads there is no bar, and viewDidLoad() applies the stored tint. Null brings
  // back the system blue.
  if (bar_) bar_->setBackgroundColor(tint_ ? tint_ : UIColor::systemBlueColor());
}

void SFSafariViewController::viewDidLoad() {
  auto root = view();
  root->setBackgroundColor(UIColor::whiteColor());

  bar_ = std::make_shared<UIView>();
  bar_->setBackgroundColor(tint_ ? tint_ : UIColor::systemBlueColor());
  root->addSubview(bar_);

  hostLabel_ = std::make_shared<UILabel>();
  hostLabel_->setText(url_ ? url_->host() : "");
  hostLabel_->setFont(UIFont::systemFontOfSize(17, UIFontWeightSemibold));
  hostLabel_->setTextColor(UIColor::whiteColor());
  hostLabel_->setTextAlignment(NSTextAlignment::center);
  bar_->addSubview(hostLabel_);

  doneButton_ = UIButton::buttonWithType(UIButtonType::custom);
  doneButton_->setTitle("完成", UIControlStateNormal);
  doneButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
  doneButton_->titleLabel()->setFont(UIFont::systemFontOfSize(17, UIFontWeightSemibold));
  doneButton_->addTarget(sharedAs<SFSafariViewController>(),
                         &SFSafariViewController::doneButtonTapped, UIControlEventTouchUpInside);
  bar_->addSubview(doneButton_);

  addressLabel_ = std::make_shared<UILabel>();
  addressLabel_->setText(url_ ? url_->absoluteString() : "");
  addressLabel_->setFont(UIFont::systemFontOfSize(14));
  addressLabel_->setTextColor(UIColor::colorWithWhite(0.45, 1));
  addressLabel_->setTextAlignment(NSTextAlignment::center);
  addressLabel_->setNumberOfLines(0);
  root->addSubview(addressLabel_);
}

void SFSafariViewController::viewDidLayoutSubviews() {
  const CGRect bounds = view()->bounds();
  const CGFloat top = view()->safeAreaInsets().top;
  // The bar extends up through the top inset while its contents start below it: with an inset of
  // 47 it is 91 high, and the button and host fill 47 to 91.
  bar_->setFrame(CGRectMake(0, 0, bounds.size.width, top + kBarHeight));
  doneButton_->setFrame(CGRectMake(8, top, 64, kBarHeight));
  // Leaving 80 on both sides keeps the host centred and clear of the button, which ends at 72. A
  // width of 390 leaves 230; below 160 it stays 0 instead of going negative.
  hostLabel_->setFrame(
      CGRectMake(80, top, std::max<CGFloat>(bounds.size.width - 160, 0), kBarHeight));
  addressLabel_->setFrame(
      CGRectMake(24, top + kBarHeight + 24, std::max<CGFloat>(bounds.size.width - 48, 0), 60));
}

void SFSafariViewController::doneButtonTapped() {
  // A tap while the sheet is still appearing, or a second one while it is leaving, does nothing.
  if (presentingViewController() && !isBeingDismissed() && !isBeingPresented())
    dismissViewControllerAnimated(true);
}
