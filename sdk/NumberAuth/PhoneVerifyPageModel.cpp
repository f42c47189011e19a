/*
 * Resolves what the page will show from defaults and overrides. Button lookups fall back to the
 * normal state, and layoutInContainer computes a proposed frame per element, then passes each
 * through its own rule if one is set. Nothing computed is stored, so a rule runs again on each
 * layout call.
 */
#include "sdk/NumberAuth/PhoneVerifyPageModel.h"

#include <algorithm>

namespace numberauth {

PhoneVerifyPageModel::PhoneVerifyPageModel(std::string maskedNumber,
                                           std::vector<NumberAuthAgreement> agreements,
                                           bool hasOtherNumberButton)
    : maskedNumber_(std::move(maskedNumber)), agreements_(std::move(agreements)) {
  if (hasOtherNumberButton) {
    // The title is only a default; setTitle for the normal state replaces it.
    otherNumberButton_ = std::make_shared<PhoneVerifyButtonModel>();
    otherNumberButton_->setTitle("其他方式登录", UIControlStateNormal);
  }
}

std::string PhoneVerifyButtonModel::titleForState(UIControlState state) const {
  if (auto it = titles_.find(state); it != titles_.end()) return it->second;
  if (auto it = titles_.find(UIControlStateNormal); it != titles_.end()) return it->second;
  return "";
}

std::shared_ptr<UIColor> PhoneVerifyButtonModel::titleColorForState(UIControlState state) const {
  if (auto it = titleColors_.find(state); it != titleColors_.end()) return it->second;
  if (auto it = titleColors_.find(UIControlStateNormal); it != titleColors_.end())
    return it->second;
  // Null means no colour was set for this state or for normal.
  return nullptr;
}

PhoneVerifyPageModel::Layout PhoneVerifyPageModel::layoutInContainer(CGSize screenSize,
                                                                     CGSize containerSize) const {
  // The SDK's own proposal: a centred column in the upper half, the agreement at the bottom.
  const CGFloat W = containerSize.width, H = containerSize.height;
  // The column keeps 32 points on each side: a width of 390 gives 326, and one below 64 gives 0
  // rather than a negative width.
  const CGFloat columnWidth = std::max<CGFloat>(W - 64, 0);
  // With a height of 800 the number starts at 144, the slogan at 188, the buttons at 234 and 294,
  // and the agreement at 680.
  Layout proposed{
      CGRectMake((W - 220) / 2, H * 0.18, 220, 36),
      CGRectMake((W - 200) / 2, H * 0.18 + 44, 200, 20),
      CGRectMake(32, H * 0.18 + 90, columnWidth, 48),
      CGRectMake(32, H * 0.18 + 150, columnWidth, 40),
      CGRectMake(32, std::max<CGFloat>(H - 120, 0), columnWidth, 80),
  };
  // A rule's result is used as returned, without clamping it to the container.
  auto apply = [&](const PhoneVerifyFrameRule& rule, CGRect frame) {
    return rule ? rule(screenSize, containerSize, frame) : frame;
  };
  return Layout{
      apply(numberFrameRule_, proposed.number),
      apply(sloganFrameRule_, proposed.slogan),
      apply(oneTapButtonFrameRule_, proposed.oneTapButton),
      apply(otherNumberButtonFrameRule_, proposed.otherNumberButton),
      apply(agreementFrameRule_, proposed.agreement),
  };
}

}  // namespace numberauth
