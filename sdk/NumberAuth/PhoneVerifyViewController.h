#pragma once
// The SDK's phone-number verification page, shown in a navigation controller of its own: the
// masked number, the slogan, the one-tap button, the other-number button and the agreement with
// its check box, laid out by the page model's frame rules in the space under the navigation bar.
// The person's taps go to the scene that showed it. Main queue only.

#include <memory>
#include <vector>

#include "UIKit/UIViewController.h"
#include "sdk/NumberAuth/PhoneVerifyPageModel.h"

class UIButton;
class UILabel;
class UIView;

namespace numberauth {

class NumberAuthScene;

class PhoneVerifyViewController : public UIViewController {
 public:
  PhoneVerifyViewController(std::shared_ptr<PhoneVerifyPageModel> model,
                            std::weak_ptr<NumberAuthScene> scene);

  // What the SDK presents: the page at the root of its navigation controller, full screen.
  static std::shared_ptr<UIViewController> presentableWithModel(
      std::shared_ptr<PhoneVerifyPageModel> model, std::weak_ptr<NumberAuthScene> scene);

  const PhoneVerifyPageModel& model() const { return *model_; }
  bool isAgreementChecked() const { return agreementChecked_; }

  // The page's views, once loaded (null for those the model leaves out).
  std::shared_ptr<UILabel> numberLabel() const { return numberLabel_; }
  std::shared_ptr<UILabel> sloganLabel() const { return sloganLabel_; }
  std::shared_ptr<UIButton> oneTapButton() const { return oneTapButton_; }
  std::shared_ptr<UIButton> otherNumberButton() const { return otherNumberButton_; }
  std::shared_ptr<UIView> agreementView() const { return agreementView_; }
  std::shared_ptr<UIButton> checkBox() const { return checkBox_; }
  const std::vector<std::shared_ptr<UIButton>>& agreementLinks() const { return links_; }

  // The controls' actions.
  void checkBoxTapped();
  void oneTapButtonTapped();
  void otherNumberButtonTapped();
  void backButtonTapped();
  void agreementLinkTapped(std::size_t index);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void buildAgreement();
  void layoutAgreement(CGRect area);

  std::shared_ptr<PhoneVerifyPageModel> model_;
  std::weak_ptr<NumberAuthScene> scene_;
  bool agreementChecked_;

  std::shared_ptr<UIView> logoView_;
  std::shared_ptr<UILabel> nameLabel_;
  std::shared_ptr<UILabel> numberLabel_;
  std::shared_ptr<UILabel> sloganLabel_;
  std::shared_ptr<UIButton> oneTapButton_;
  std::shared_ptr<UIButton> otherNumberButton_;
  std::shared_ptr<UIView> agreementView_;
  std::shared_ptr<UIButton> checkBox_;
  // The agreement's words and links in reading order, wrapped as a paragraph.
  std::vector<std::shared_ptr<UIView>> agreementPieces_;
  std::vector<std::shared_ptr<UIButton>> links_;
};

}  // namespace numberauth
