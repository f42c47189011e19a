#pragma once
// What manages a presented screen's presentation: for a sheet, the person may swipe it down,
// which dismisses it unless the screen is modal in presentation or the delegate refuses. The
// delegate hears of a dismissal the person makes, not of dismissals the app asks for, as on the
// platform.

#include <memory>

#include "Foundation/NSObject.h"
#include "UIKit/UIModalPresentationStyle.h"

class UIPresentationController;
class UIViewController;

// Every method is optional.
class UIAdaptivePresentationControllerDelegate {
 public:
  virtual ~UIAdaptivePresentationControllerDelegate() = default;
  // False keeps the sheet up; the delegate then hears didAttemptToDismiss.
  virtual bool presentationControllerShouldDismiss(
      const std::shared_ptr<UIPresentationController>& presentationController) {
    (void)presentationController;
    return true;
  }
  virtual void presentationControllerWillDismiss(
      const std::shared_ptr<UIPresentationController>& presentationController) {
    (void)presentationController;
  }
  // Once the dismissal has finished.
  virtual void presentationControllerDidDismiss(
      const std::shared_ptr<UIPresentationController>& presentationController) {
    (void)presentationController;
  }
  virtual void presentationControllerDidAttemptToDismiss(
      const std::shared_ptr<UIPresentationController>& presentationController) {
    (void)presentationController;
  }
};

class UIPresentationController : public NSObject,
                                 public std::enable_shared_from_this<UIPresentationController> {
 public:
  explicit UIPresentationController(const std::shared_ptr<UIViewController>& presented);

  // The screen it presents (held weakly: the screen owns its presentation controller).
  std::shared_ptr<UIViewController> presentedViewController() const;
  std::shared_ptr<UIViewController> presentingViewController() const;
  UIModalPresentationStyle presentationStyle() const;

  // Held weakly.
  std::shared_ptr<UIAdaptivePresentationControllerDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<UIAdaptivePresentationControllerDelegate>& delegate);

  // The person swipes the sheet down. For a sheet (automatic, page or form sheet) that is up,
  // whose presentation has finished, with nothing presented over it and not being dismissed:
  // unless it is modal in presentation or the delegate refuses, the delegate hears willDismiss,
  // the sheet is dismissed animated, and didDismiss follows once the dismissal has finished;
  // true. Otherwise false, and nothing is dismissed (a refused sheet tells the delegate it was
  // attempted).
  bool userSwipeDown();

 private:
  std::weak_ptr<UIViewController> presented_;
  std::weak_ptr<UIAdaptivePresentationControllerDelegate> delegate_;
};
