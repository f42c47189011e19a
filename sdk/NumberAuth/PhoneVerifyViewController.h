#pragma once
// The SDK's phone-number verification page: the masked number, the one-tap button, the
// other-number button and the agreement with its check box, laid out by the page model's frame
// rules. Its taps go to the scene that showed it. Main queue only.

#include <memory>

#include "UIKit/UIViewController.h"
#include "sdk/NumberAuth/PhoneVerifyPageModel.h"

namespace numberauth {

class NumberAuthScene;

class PhoneVerifyViewController : public UIViewController {
 public:
  PhoneVerifyViewController(std::shared_ptr<PhoneVerifyPageModel> model,
                            std::weak_ptr<NumberAuthScene> scene);

  // What the SDK presents: the page, ready to go over another controller.
  static std::shared_ptr<UIViewController> presentableWithModel(
      std::shared_ptr<PhoneVerifyPageModel> model, std::weak_ptr<NumberAuthScene> scene);

  const PhoneVerifyPageModel& model() const { return *model_; }
  bool isAgreementChecked() const { return agreementChecked_; }

  // The page's controls.
  void checkBoxTapped();
  void oneTapButtonTapped();
  void otherNumberButtonTapped();
  void backButtonTapped();
  void agreementLinkTapped(std::size_t index);

 private:
  std::shared_ptr<PhoneVerifyPageModel> model_;
  std::weak_ptr<NumberAuthScene> scene_;
  bool agreementChecked_;
};

}  // namespace numberauth
