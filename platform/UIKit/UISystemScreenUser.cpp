#include "UIKit/UISystemScreenUser.h"

#include "Dispatch/Dispatch.h"
#include "UIKit/UIViewController.h"

namespace {
// Main thread only; the platform has one person at the device too.
std::shared_ptr<UISystemScreenUser>& installedUser() {
  static std::shared_ptr<UISystemScreenUser> user;
  return user;
}
}  // namespace

std::shared_ptr<UISystemScreenUser> UISystemScreenUser::current() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return installedUser();
}

void UISystemScreenUser::setCurrent(std::shared_ptr<UISystemScreenUser> user) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  installedUser() = std::move(user);
}

void UISystemScreenWillAppear(const std::shared_ptr<UIViewController>& screen) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Held for the call: the user may install another in its place.
  if (auto user = installedUser()) user->systemScreenWillAppear(screen);
}

bool UISystemScreenIsAnswerable(const UIViewController& screen) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return screen.presentingViewController() && !screen.isBeingPresented() &&
         !screen.isBeingDismissed() && !screen.presentedViewController();
}
