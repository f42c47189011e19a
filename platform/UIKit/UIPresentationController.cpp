/*
 * Answers questions about a presentation by asking the presented controller each time, and carries
 * out the swipe that dismisses a sheet. Both the controller and the delegate are held weakly, so
 * each call locks them first and copes with their being gone.
 */
#include "UIKit/UIPresentationController.h"

#include "Dispatch/Dispatch.h"
#include "UIKit/UIViewController.h"

UIPresentationController::UIPresentationController(
    const std::shared_ptr<UIViewController>& presented)
    : presented_(presented) {}

std::shared_ptr<UIViewController> UIPresentationController::presentedViewController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return presented_.lock();
}

std::shared_ptr<UIViewController> UIPresentationController::presentingViewController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto presented = presented_.lock();
  return presented ? presented->presentingViewController() : nullptr;
}

UIModalPresentationStyle UIPresentationController::presentationStyle() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto presented = presented_.lock();
  // Automatic stands in once the presented controller is gone, so this value alone doesn't prove
  // that a sheet exists.
  return presented ? presented->modalPresentationStyle() : UIModalPresentationStyle::automatic;
}

std::shared_ptr<UIAdaptivePresentationControllerDelegate> UIPresentationController::delegate()
    const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return delegate_.lock();
}

void UIPresentationController::setDelegate(
    const std::shared_ptr<UIAdaptivePresentationControllerDelegate>& delegate) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  delegate_ = delegate;
}

bool UIPresentationController::userSwipeDown() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto presented = presented_.lock();
  if (!presented || !presented->presentingViewController()) return false;
  // A sheet still moving, or covered by another presentation, ignores the swipe, and the delegate
  // isn't told.
  if (presented->isBeingPresented() || presented->isBeingDismissed() ||
      presented->presentedViewController())
    return false;
  switch (presented->modalPresentationStyle()) {
    case UIModalPresentationStyle::automatic:
    case UIModalPresentationStyle::pageSheet:
    case UIModalPresentationStyle::formSheet:
      break;
    default:
      return false;
  }
  auto self = shared_from_this();
  auto delegate = delegate_.lock();
  // Modal in presentation is tested first, so the delegate isn't asked then; it only hears of the
  // attempt.
  if (presented->isModalInPresentation() ||
      (delegate && !delegate->presentationControllerShouldDismiss(self))) {
    if (delegate) delegate->presentationControllerDidAttemptToDismiss(self);
    return false;
  }
  if (delegate) delegate->presentationControllerWillDismiss(self);
  // The completion holds this controller weakly and looks the delegate up again, so a delegate set
  // during the dismissal is the one that hears didDismiss.
  presented->dismissViewControllerAnimated(true,
                                           [weak = std::weak_ptr<UIPresentationController>(self)] {
                                             auto controller = weak.lock();
                                             if (!controller) return;
                                             if (auto d = controller->delegate_.lock())
                                               d->presentationControllerDidDismiss(controller);
                                           });
  // True means the dismissal was requested; with the animation it may still be running.
  return true;
}
