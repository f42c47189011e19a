#pragma once
// The SDK's description of its phone-number verification page: what it shows, filled in by the
// SDK, and how it looks, which the page delegate may change before the page is built. The frame
// rules place the page's elements in their container.

#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "sdk/NumberAuth/NumberAuthCarrier.h"

namespace numberauth {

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
  bool hasOtherNumberButton() const { return hasOtherNumberButton_; }

  bool logoIsHidden() const { return logoIsHidden_; }
  void setLogoIsHidden(bool hidden) { logoIsHidden_ = hidden; }
  // 0 left, 1 centre, 2 right, as the platform's text alignments.
  long agreementTextAlignment() const { return agreementTextAlignment_; }
  void setAgreementTextAlignment(long alignment) { agreementTextAlignment_ = alignment; }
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
  bool hasOtherNumberButton_;

  bool logoIsHidden_ = false;
  long agreementTextAlignment_ = 1;
  bool checkBoxIsChecked_ = false;
  bool checkBoxIsHidden_ = false;
  CGFloat checkBoxWH_ = 16;
  bool checkBoxIsVerticallyCentered_ = true;
  PhoneVerifyFrameRule agreementFrameRule_, numberFrameRule_, sloganFrameRule_,
      oneTapButtonFrameRule_, otherNumberButtonFrameRule_;
};

}  // namespace numberauth
