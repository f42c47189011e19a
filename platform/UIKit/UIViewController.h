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
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "UIKit/UIModalPresentationStyle.h"
#include "UIKit/UIResponder.h"

class UINavigationController;
class UINavigationItem;
class UIPresentationController;
class UITabBarController;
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

  // The screen's title, shown by a navigation bar when its item has none.
  const std::string& title() const;
  void setTitle(std::string title);
  // Made on first use; what a navigation bar shows while this screen is on top.
  std::shared_ptr<UINavigationItem> navigationItem();

  // The container (navigation or tab bar controller) this screen is a child of, or null.
  std::shared_ptr<UIViewController> parentViewController() const;
  const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const;
  // The nearest navigation or tab bar controller above this screen.
  std::shared_ptr<UINavigationController> navigationController() const;
  std::shared_ptr<UITabBarController> tabBarController() const;
  // Containers adopt and release their children with these.
  void addChildViewController(const std::shared_ptr<UIViewController>& child);
  // Calls didMoveToParentViewController(nullptr) once the screen has left its container.
  void removeFromParentViewController();
  // The screen has joined a container, or left it (null): a screen popped off a navigation stack
  // hears this, as on the platform. Main thread.
  virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent);

 protected:
  // A container's new list of children, from the one it held: null entries, repeats, the
  // container itself and screens that belong to another container are left out; screens it no
  // longer holds are released with their views; what is kept is adopted, in order.
  std::vector<std::shared_ptr<UIViewController>> replaceChildViewControllers(
      const std::vector<std::shared_ptr<UIViewController>>& held,
      std::vector<std::shared_ptr<UIViewController>> controllers);
  // Shows one of the container's children (or none) at the back of the container's view, and
  // takes the views of the others out of it. Nothing happens before the container's view loads.
  void showChildView(const std::vector<std::shared_ptr<UIViewController>>& held,
                     const std::shared_ptr<UIViewController>& shown);

 public:
  // Made on first use, for the style the screen has then.
  std::shared_ptr<UIPresentationController> presentationController();
  // A screen modal in presentation cannot be swiped away.
  bool isModalInPresentation() const;
  void setModalInPresentation(bool modal);

  // A child of a container also sees what its outermost container presented.
  std::shared_ptr<UIViewController> presentedViewController() const;
  std::shared_ptr<UIViewController> presentingViewController() const;
  bool isBeingPresented() const;
  bool isBeingDismissed() const;

  // Shows the controller over this one, its view in this one's window; a child of a container
  // presents from its outermost container. Refused when the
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
  std::string title_;
  std::shared_ptr<UINavigationItem> navigationItem_;
  std::weak_ptr<UIViewController> parent_;
  std::vector<std::shared_ptr<UIViewController>> children_;
  std::shared_ptr<UIPresentationController> presentationController_;
  bool modalInPresentation_ = false;
  UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationStyle::automatic;
  std::shared_ptr<UIViewController> presented_;
  std::weak_ptr<UIViewController> presenting_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
};
