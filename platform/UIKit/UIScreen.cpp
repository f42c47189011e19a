#include "UIKit/UIScreen.h"

#include "Dispatch/Dispatch.h"

const std::shared_ptr<UIScreen>& UIScreen::mainScreen() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  static const std::shared_ptr<UIScreen> screen = std::make_shared<UIScreen>();
  return screen;
}

CGRect UIScreen::bounds() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return CGRectMake(0, 0, profile_.size.width, profile_.size.height);
}

CGFloat UIScreen::scale() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return profile_.scale;
}

const UIScreen::Profile& UIScreen::profile() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return profile_;
}

void UIScreen::setProfile(const Profile& profile) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  profile_ = profile;
}
