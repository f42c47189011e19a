/*
 * Default answers for an object that takes no part in first-responder handling; each function
 * here, the constructor included, checks for the main thread.
 */
#include "UIKit/UIResponder.h"

#include "Dispatch/Dispatch.h"

UIResponder::UIResponder() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
}

bool UIResponder::canBecomeFirstResponder() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return false;
}

bool UIResponder::canResignFirstResponder() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return true;
}

bool UIResponder::becomeFirstResponder() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return false;
}

// Succeeds because there is no status to give up.
bool UIResponder::resignFirstResponder() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return true;
}

bool UIResponder::isFirstResponder() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return false;
}
