/*
 * Holds a screen's profile for use on the main thread and mirrors the main screen's scale in an
 * atomic, the one value other threads can read here.
 */
#include "UIKit/UIScreen.h"

#include <atomic>

#include "Dispatch/Dispatch.h"

namespace {

// Mirrors the main screen's scale for readers on other threads.
std::atomic<CGFloat> mainScale{UIScreen::defaultProfile.scale};

}  // namespace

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
  // Other UIScreen objects must not overwrite the mirrored scale.
  if (this == mainScreen().get()) mainScale.store(profile.scale);
}

// Has no main-thread check on purpose; until setProfile runs on the main screen it gives the
// default profile's scale.
CGFloat UIScreen::mainScreenScaleOnAnyThread() {
  return mainScale.load();
}
