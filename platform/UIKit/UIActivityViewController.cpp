/*
 * Runs a share sheet that is answered once, through userDismiss. Loading the view dresses it and,
 * during a presentation, announces the sheet to the system-screen user. userDismiss then starts an
 * animated dismissal and leaves the completion handler to that dismissal's own completion block.
 */
#include "UIKit/UIActivityViewController.h"

#include <utility>

#include "Dispatch/Dispatch.h"
#include "UIKit/UISystemScreenLook.h"
#include "UIKit/UISystemScreenUser.h"

UIActivityViewController::UIActivityViewController(
    std::vector<std::shared_ptr<NSObject>> activityItems)
    : activityItems_(std::move(activityItems)) {}

std::shared_ptr<UIActivityViewController> UIActivityViewController::initWithActivityItems(
    std::vector<std::shared_ptr<NSObject>> activityItems) {
  return std::make_shared<UIActivityViewController>(std::move(activityItems));
}

const std::vector<std::shared_ptr<NSObject>>& UIActivityViewController::activityItems() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return activityItems_;
}

void UIActivityViewController::setCompletionWithItemsHandler(
    UIActivityViewControllerCompletionWithItemsHandler handler) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  completionWithItemsHandler_ = std::move(handler);
}

void UIActivityViewController::loadView() {
  UIViewController::loadView();
  orvanta::uikit::dressSystemScreen(*view(), "Share");
  // Presentation loads the view; a view loaded any other way is no sheet on screen.
  if (isBeingPresented()) UISystemScreenWillAppear(sharedAs<UIActivityViewController>());
}

bool UIActivityViewController::userDismiss() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (answered_ || !UISystemScreenIsAnswerable(*this)) return false;
  // The block below holds this reference, so the sheet and its handler last until the dismissal
  // completes, even if the presenter lets go first.
  auto self = sharedAs<UIActivityViewController>();
  dismissViewControllerAnimated(true, [self] {
    // Emptying the member before the call means the handler runs at most once and its captures are
    // freed straight afterwards.
    if (auto handler = std::exchange(self->completionWithItemsHandler_, nullptr))
      handler(std::nullopt, false, {}, std::nullopt);
  });
  // A dismissal UIKit refused would never call the handler, so the sheet stays to be answered.
  if (!isBeingDismissed()) return false;
  // From here a second call is turned away at the top, even while the animation is still running.
  answered_ = true;
  return true;
}
