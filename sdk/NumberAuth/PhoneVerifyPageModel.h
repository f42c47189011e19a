#pragma once
// The SDK's description of its phone-number verification page: what it shows, filled in by the
// SDK, and how it looks, which the page delegate may change before the page is built. The frame
// rules place the page's elements in their container.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "UIKit/NSAttributedString.h"
#include "UIKit/NSTextAlignment.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "sdk/NumberAuth/NumberAuthCarrier.h"

namespace numberauth {

// The page model is styled on the SDK's thread, where views may not be touched, so its label and
// button are descriptions that the page applies to its real views on the main queue.
class PhoneVerifyLabelModel {
 public:
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }

 private:
  bool hidden_ = false;
};

class PhoneVerifyButtonModel {
 public:
  // The state's own title, else the normal state's; empty when neither.
  std::string titleForState(UIControlState state) const;
  void setTitle(std::string title, UIControlState state) { titles_[state] = std::move(title); }
  std::shared_ptr<UIColor> titleColorForState(UIControlState state) const;
  void setTitleColor(std::shared_ptr<UIColor> color, UIControlState state) {
    titleColors_[state] = std::move(color);
  }
  const std::shared_ptr<UIFont>& titleFont() const { return titleFont_; }
  void setTitleFont(std::shared_ptr<UIFont> font) { titleFont_ = std::move(font); }
  const std::shared_ptr<UIColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::shared_ptr<UIColor> color) { backgroundColor_ = std::move(color); }
  const std::map<UIControlState, std::string>& titles() const { return titles_; }
  const std::map<UIControlState, std::shared_ptr<UIColor>>& titleColors() const {
    return titleColors_;
  }

 private:
  std::map<UIControlState, std::string> titles_;
  std::map<UIControlState, std::shared_ptr<UIColor>> titleColors_;
  std::shared_ptr<UIFont> titleFont_;
  std::shared_ptr<UIColor> backgroundColor_;
};

// Called with the screen's size, the container's size and the frame the SDK proposes; returns
// the element's frame in the container.
using PhoneVerifyFrameRule =
    std::function<CGRect(CGSize screenSize, CGSize superviewSize, CGRect frame)>;

class PhoneVerifyPageModel {
 public:
  PhoneVerifyPageModel(std::string maskedNumber, std::vector<NumberAuthAgreement> agreements,
                       bool hasOtherNumberButton);

  // Content, fixed by the SDK.
  const std::string& maskedNumber() const { return maskedNumber_; }
  const std::string& slogan() const { return slogan_; }
  const std::vector<NumberAuthAgreement>& agreements() const { return agreements_; }

  const std::shared_ptr<UIColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::shared_ptr<UIColor> color) { backgroundColor_ = std::move(color); }
  const std::shared_ptr<UIColor>& navigationBarColor() const { return navigationBarColor_; }
  void setNavigationBarColor(std::shared_ptr<UIColor> color) {
    navigationBarColor_ = std::move(color);
  }
  const std::shared_ptr<NSAttributedString>& navigationTitle() const { return navigationTitle_; }
  void setNavigationTitle(std::shared_ptr<NSAttributedString> title) {
    navigationTitle_ = std::move(title);
  }
  // The carrier's name above the number.
  const std::shared_ptr<PhoneVerifyLabelModel>& nameLabel() const { return nameLabel_; }
  bool logoIsHidden() const { return logoIsHidden_; }
  void setLogoIsHidden(bool hidden) { logoIsHidden_ = hidden; }
  const std::shared_ptr<UIFont>& numberFont() const { return numberFont_; }
  void setNumberFont(std::shared_ptr<UIFont> font) { numberFont_ = std::move(font); }
  const std::shared_ptr<UIColor>& numberColor() const { return numberColor_; }
  void setNumberColor(std::shared_ptr<UIColor> color) { numberColor_ = std::move(color); }
  const std::shared_ptr<NSAttributedString>& oneTapButtonText() const { return oneTapButtonText_; }
  void setOneTapButtonText(std::shared_ptr<NSAttributedString> text) {
    oneTapButtonText_ = std::move(text);
  }
  // For the button's normal, disabled and highlighted states, in that order.
  const std::vector<std::shared_ptr<UIImage>>& oneTapButtonBackgroundImages() const {
    return oneTapButtonBackgroundImages_;
  }
  void setOneTapButtonBackgroundImages(std::vector<std::shared_ptr<UIImage>> images) {
    oneTapButtonBackgroundImages_ = std::move(images);
  }
  const std::shared_ptr<UIFont>& agreementFont() const { return agreementFont_; }
  void setAgreementFont(std::shared_ptr<UIFont> font) { agreementFont_ = std::move(font); }
  // The text's colour, then the links'.
  const std::vector<std::shared_ptr<UIColor>>& agreementColors() const { return agreementColors_; }
  void setAgreementColors(std::vector<std::shared_ptr<UIColor>> colors) {
    agreementColors_ = std::move(colors);
  }
  NSTextAlignment agreementTextAlignment() const { return agreementTextAlignment_; }
  void setAgreementTextAlignment(NSTextAlignment alignment) { agreementTextAlignment_ = alignment; }
  // Null when the template offers no other way to verify.
  const std::shared_ptr<PhoneVerifyButtonModel>& otherNumberButton() const {
    return otherNumberButton_;
  }
  bool checkBoxIsChecked() const { return checkBoxIsChecked_; }
  void setCheckBoxIsChecked(bool checked) { checkBoxIsChecked_ = checked; }
  bool checkBoxIsHidden() const { return checkBoxIsHidden_; }
  void setCheckBoxIsHidden(bool hidden) { checkBoxIsHidden_ = hidden; }
  CGFloat checkBoxWH() const { return checkBoxWH_; }
  void setCheckBoxWH(CGFloat size) { checkBoxWH_ = size; }
  bool checkBoxIsVerticallyCentered() const { return checkBoxIsVerticallyCentered_; }
  void setCheckBoxIsVerticallyCentered(bool centered) { checkBoxIsVerticallyCentered_ = centered; }

  // Unset rules leave the proposed frame as it is.
  const PhoneVerifyFrameRule& agreementFrameRule() const { return agreementFrameRule_; }
  void setAgreementFrameRule(PhoneVerifyFrameRule rule) { agreementFrameRule_ = std::move(rule); }
  const PhoneVerifyFrameRule& numberFrameRule() const { return numberFrameRule_; }
  void setNumberFrameRule(PhoneVerifyFrameRule rule) { numberFrameRule_ = std::move(rule); }
  const PhoneVerifyFrameRule& sloganFrameRule() const { return sloganFrameRule_; }
  void setSloganFrameRule(PhoneVerifyFrameRule rule) { sloganFrameRule_ = std::move(rule); }
  const PhoneVerifyFrameRule& oneTapButtonFrameRule() const { return oneTapButtonFrameRule_; }
  void setOneTapButtonFrameRule(PhoneVerifyFrameRule rule) {
    oneTapButtonFrameRule_ = std::move(rule);
  }
  const PhoneVerifyFrameRule& otherNumberButtonFrameRule() const {
    return otherNumberButtonFrameRule_;
  }
  void setOtherNumberButtonFrameRule(PhoneVerifyFrameRule rule) {
    otherNumberButtonFrameRule_ = std::move(rule);
  }

  // Where each element goes in a container of the given size on a screen of the given size:
  // the SDK's proposal passed through the element's rule.
  struct Layout {
    CGRect number, slogan, oneTapButton, otherNumberButton, agreement;
  };
  Layout layoutInContainer(CGSize screenSize, CGSize containerSize) const;

 private:
  std::string maskedNumber_;
  std::string slogan_ = "认证服务由运营商提供";
  std::vector<NumberAuthAgreement> agreements_;

  std::shared_ptr<UIColor> backgroundColor_ = UIColor::whiteColor();
  std::shared_ptr<UIColor> navigationBarColor_;
  std::shared_ptr<NSAttributedString> navigationTitle_;
  std::shared_ptr<PhoneVerifyLabelModel> nameLabel_ = std::make_shared<PhoneVerifyLabelModel>();
  bool logoIsHidden_ = false;
  std::shared_ptr<UIFont> numberFont_ = UIFont::systemFontOfSize(24, UIFontWeightMedium);
  std::shared_ptr<UIColor> numberColor_ = UIColor::blackColor();
  std::shared_ptr<NSAttributedString> oneTapButtonText_;
  std::vector<std::shared_ptr<UIImage>> oneTapButtonBackgroundImages_;
  std::shared_ptr<UIFont> agreementFont_ = UIFont::systemFontOfSize(12);
  std::vector<std::shared_ptr<UIColor>> agreementColors_;
  NSTextAlignment agreementTextAlignment_ = NSTextAlignment::center;
  std::shared_ptr<PhoneVerifyButtonModel> otherNumberButton_;
  bool checkBoxIsChecked_ = false;
  bool checkBoxIsHidden_ = false;
  CGFloat checkBoxWH_ = 16;
  bool checkBoxIsVerticallyCentered_ = true;
  PhoneVerifyFrameRule agreementFrameRule_, numberFrameRule_, sloganFrameRule_,
      oneTapButtonFrameRule_, otherNumberButtonFrameRule_;
};

}  // namespace numberauth
