// The verification page's look: every template and node gets the same page, in the app's paper,
// ink and purple.

#include "OrvantaFusionAuth/OrvantaFusionAuthDelegate.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "sdk/NumberAuth/PhoneVerifyPageModel.h"

namespace orvanta {

namespace {
// Takes channels from 0 to 255 and scales them to 0 to 1. The divisor must be a floating-point
// number: 60 / 255.0 is about 0.235, while integer division would give 0 for every channel below
// 255.
std::shared_ptr<UIColor> opaque(int red, int green, int blue) {
  return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, 1);
}
}  // namespace

std::shared_ptr<UIColor> OrvantaFusionAuthDelegate::orvantaPaper() {
  return opaque(247, 246, 243);
}
std::shared_ptr<UIColor> OrvantaFusionAuthDelegate::orvantaPurple() {
  return opaque(60, 52, 137);
}
std::shared_ptr<UIColor> OrvantaFusionAuthDelegate::orvantaInk() {
  return opaque(44, 44, 42);
}
std::shared_ptr<UIColor> OrvantaFusionAuthDelegate::orvantaInkSoft() {
  return opaque(61, 55, 46);
}

std::shared_ptr<NSAttributedString> OrvantaFusionAuthDelegate::orvantaTitle(
    const std::string& text, double size, double weight, const std::shared_ptr<UIColor>& color) {
  return NSAttributedString::initWithString(
      text, {{NSFontAttributeName, UIFont::systemFontOfSize(size, weight)},
             {NSForegroundColorAttributeName, color}});
}

std::shared_ptr<UIImage> OrvantaFusionAuthDelegate::orvantaRoundedButtonImageWithColor(
    const std::shared_ptr<UIColor>& color, double radius) {
  // The canvas must be larger than two radii each way to leave a middle to stretch. With radius 10
  // the corners take 20, leaving 40 by 30. On a button 342 wide and 50 high the middle grows to
  // 322 across, and the height stays as drawn.
  const CGRect canvas = CGRectMake(0, 0, 60, 50);
  UIGraphicsImageRenderer renderer(canvas.size, UIGraphicsImageRendererFormat::defaultFormat());
  auto image = renderer.imageWithActions([&](UIGraphicsImageRendererContext&) {
    if (color) color->setFill();
    UIBezierPath::bezierPathWithRoundedRect(canvas, radius)->fill();
  });
  // The insets equal the radius, so the curved corners lie wholly in the fixed part and only
  // straight edges and plain fill are stretched.
  return image->resizableImageWithCapInsets(UIEdgeInsetsMake(radius, radius, radius, radius),
                                            UIImageResizingMode::stretch);
}

void OrvantaFusionAuthDelegate::customizePhoneVerifyPage(numberauth::NumberAuthHandler&,
                                                         const std::string&, const std::string&,
                                                         numberauth::PhoneVerifyPageModel& model) {
  model.setBackgroundColor(orvantaPaper());
  model.setNavigationBarColor(orvantaPaper());
  model.setNavigationTitle(orvantaTitle("验证手机号", 18, UIFontWeightSemibold, orvantaInk()));
  model.nameLabel()->setHidden(true);
  model.setLogoIsHidden(true);
  model.setNumberFont(UIFont::systemFontOfSize(28, UIFontWeightSemibold));
  model.setNumberColor(orvantaInk());
  model.setOneTapButtonText(
      orvantaTitle("本机号码一键验证", 16, UIFontWeightSemibold, UIColor::whiteColor()));
  // The list is read by position, so the order matters. All three share shape and radius and
  // differ only in opacity: full, 0.45 and 0.85.
  model.setOneTapButtonBackgroundImages({
      orvantaRoundedButtonImageWithColor(orvantaPurple(), 10),
      orvantaRoundedButtonImageWithColor(orvantaPurple()->colorWithAlphaComponent(0.45), 10),
      orvantaRoundedButtonImageWithColor(orvantaPurple()->colorWithAlphaComponent(0.85), 10),
  });
  model.setAgreementFont(UIFont::systemFontOfSize(13, UIFontWeightRegular));
  model.setAgreementColors({orvantaInkSoft(), orvantaPurple()});
  model.setAgreementTextAlignment(NSTextAlignment::left);
  // The box starts unticked and is kept visible, so agreeing is left to the person.
  model.setCheckBoxIsChecked(false);
  model.setCheckBoxIsHidden(false);
  model.setCheckBoxWH(20);
  model.setCheckBoxIsVerticallyCentered(false);
  // The frame rules capture nothing and call static functions, so the model can keep them without
  // keeping this delegate alive. In a container 390 wide and 600 high the agreement starts at 440,
  // is 342 wide and ends at 552, 48 above the bottom.
  model.setAgreementFrameRule([](CGSize, CGSize superviewSize, CGRect frame) {
    return orvantaAgreementFrame(superviewSize, frame);
  });
  // At height 600 the anchor is 0.23 * 600 = 138, which puts the number at 138, the slogan at 186,
  // the one-tap button from 238 to 288 and the other button from 302 to 346. At height 800 the
  // anchor would be 184 and is held to 160.
  model.setNumberFrameRule([](CGSize, CGSize superviewSize, CGRect frame) {
    return orvantaNumberFrame(superviewSize, frame);
  });
  model.setSloganFrameRule([](CGSize, CGSize superviewSize, CGRect frame) {
    return orvantaSloganFrame(superviewSize, frame);
  });
  model.setOneTapButtonFrameRule([](CGSize, CGSize superviewSize, CGRect frame) {
    return orvantaOneTapButtonFrame(superviewSize, frame);
  });
  model.setOtherNumberButtonFrameRule([](CGSize, CGSize superviewSize, CGRect frame) {
    return orvantaOtherNumberButtonFrame(superviewSize, frame);
  });
  // The model may have no such button, in which case its styling is skipped. The clear background
  // lets the page's paper colour show through.
  if (auto button = model.otherNumberButton()) {
    button->setTitle("其他手机号验证", UIControlStateNormal);
    button->setTitleColor(orvantaPurple(), UIControlStateNormal);
    button->setTitleFont(UIFont::systemFontOfSize(15, UIFontWeightRegular));
    button->setBackgroundColor(UIColor::clearColor());
  }
}

}  // namespace orvanta
