#pragma once
// A screen: owns a view that it creates on first use, and presents other controllers modally.
// Screens are built in code; there is no creation from an archived interface.
//
// Modal presentation follows the platform. A controller presents at most one other; a refused
// presentation or dismissal does nothing (not even its completion) and is reported on standard
// error only with --verbose. Animated transitions finish on a later main-queue turn, and
// isBeingPresented / isBeingDismissed hold until then; transitions without animation finish
// before the call returns. Completions run once the transition has finished.

#include <functional>
#include <memory>

#include "CoreGraphics/CGGeometry.h"
#include "UIKit/UIModalPresentationStyle.h"
#include "UIKit/UIResponder.h"

class UIView;
class UIWindow;

class UIViewController : public UIResponder {
 public:
  UIViewController();

  // Loads the view on first use: loadView, then viewDidLoad, once.
  std::shared_ptr<UIView> view();
  std::shared_ptr<UIView> viewIfLoaded() const;
  void setView(std::shared_ptr<UIView> view);
  bool isViewLoaded() const;

  // Creates the view; an override sets it with setView. The default is a plain view the size of
  // the screen. One that sets none gets the default.
  virtual void loadView();
  virtual void viewDidLoad();
  // Called after the view's layoutSubviews in each layout pass of the view.
  virtual void viewDidLayoutSubviews();

  // Defaults to automatic, which on a phone is a page sheet.
  UIModalPresentationStyle modalPresentationStyle() const;
  void setModalPresentationStyle(UIModalPresentationStyle style);

  std::shared_ptr<UIViewController> presentedViewController() const;
  std::shared_ptr<UIViewController> presentingViewController() const;
  bool isBeingPresented() const;
  bool isBeingDismissed() const;

  // Shows the controller over this one, its view in this one's window. Refused when the
  // controller is null, is this one or already takes part in a presentation; when this one
  // already presents one, is itself being presented or dismissed, or its view is in no window.
  void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                             std::function<void()> completion = nullptr);
  // On a presenting controller, dismisses what it presents, with everything presented above
  // that; on a presented one, asks its presenter to dismiss it. Refused when there is nothing to
  // dismiss or the controller to dismiss is still being presented or already being dismissed.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);

 private:
  friend class UIWindow;

  // Where this controller's view goes when presented in the window.
  CGRect frameForPresentation(const UIWindow& window) const;

  std::shared_ptr<UIView> view_;
  bool loadingView_ = false;
  UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationStyle::automatic;
  std::shared_ptr<UIViewController> presented_;
  std::weak_ptr<UIViewController> presenting_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
};
