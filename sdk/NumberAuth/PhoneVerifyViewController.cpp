#include "sdk/NumberAuth/PhoneVerifyViewController.h"

#include "Dispatch/Dispatch.h"
#include "UIKit/UIModalPresentationStyle.h"
#include "sdk/NumberAuth/NumberAuthScene.h"

namespace numberauth {

PhoneVerifyViewController::PhoneVerifyViewController(std::shared_ptr<PhoneVerifyPageModel> model,
                                                     std::weak_ptr<NumberAuthScene> scene)
    : model_(std::move(model)),
      scene_(std::move(scene)),
      agreementChecked_(model_->checkBoxIsChecked()) {}

std::shared_ptr<UIViewController> PhoneVerifyViewController::presentableWithModel(
    std::shared_ptr<PhoneVerifyPageModel> model, std::weak_ptr<NumberAuthScene> scene) {
  auto page = std::make_shared<PhoneVerifyViewController>(std::move(model), std::move(scene));
  page->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
  return page;
}

void PhoneVerifyViewController::checkBoxTapped() {
  dispatchAssertMainThread("PhoneVerifyViewController::checkBoxTapped");
  agreementChecked_ = !agreementChecked_;
}

void PhoneVerifyViewController::oneTapButtonTapped() {
  dispatchAssertMainThread("PhoneVerifyViewController::oneTapButtonTapped");
  if (auto scene = scene_.lock()) scene->oneTapTapped(agreementChecked_);
}

void PhoneVerifyViewController::otherNumberButtonTapped() {
  dispatchAssertMainThread("PhoneVerifyViewController::otherNumberButtonTapped");
  if (auto scene = scene_.lock()) scene->otherNumberTapped();
}

void PhoneVerifyViewController::backButtonTapped() {
  dispatchAssertMainThread("PhoneVerifyViewController::backButtonTapped");
  if (auto scene = scene_.lock()) scene->backTapped();
}

void PhoneVerifyViewController::agreementLinkTapped(std::size_t index) {
  dispatchAssertMainThread("PhoneVerifyViewController::agreementLinkTapped");
  const auto& agreements = model_->agreements();
  if (index >= agreements.size()) return;
  if (auto scene = scene_.lock()) scene->agreementTapped(agreements[index]);
}

}  // namespace numberauth
