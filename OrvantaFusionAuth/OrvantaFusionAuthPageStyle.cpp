// The verification page's look: every template and node gets the same page.

#include "OrvantaFusionAuth/OrvantaFusionAuthDelegate.h"
#include "sdk/NumberAuth/PhoneVerifyPageModel.h"

namespace orvanta {

void OrvantaFusionAuthDelegate::customizePhoneVerifyPage(numberauth::NumberAuthHandler&,
                                                         const std::string&, const std::string&,
                                                         numberauth::PhoneVerifyPageModel& model) {
  model.setLogoIsHidden(true);
  model.setAgreementTextAlignment(0);
  model.setCheckBoxIsChecked(false);
  model.setCheckBoxIsHidden(false);
  model.setCheckBoxWH(20);
  model.setCheckBoxIsVerticallyCentered(false);
  model.setAgreementFrameRule([](CGSize, CGSize superviewSize, CGRect frame) {
    return orvantaAgreementFrame(superviewSize, frame);
  });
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
}

}  // namespace orvanta
