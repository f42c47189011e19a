/*
 * A window is the top of a view tree: it keeps the root controller's view at the back, with
 * presented views in front, and fits them to its bounds in each layout pass. It belongs to a
 * scene, which records the key window. A window starts hidden and appears through
 * makeKeyAndVisible, which also attaches a scene if there is none yet. The window also supplies
 * the keyboard while a text field in it is first responder, and gathers layout requests into one
 * pass on the main queue.
 */
#include "UIKit/UIWindow.h"

#include "Dispatch/Dispatch.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindowScene.h"

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  setHidden(true);
}

std::shared_ptr<UIWindow> UIWindow::initWithFrame(CGRect frame) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto window = std::make_shared<UIWindow>(frame);
  const auto& scenes = UIApplication::sharedApplication()->connectedScenes();
  // Attached here and not in the constructor, because setWindowScene gives the scene a shared
  // pointer to the window, which must already be owned by one. With no scene connected yet,
  // makeKeyAndVisible tries again.
  if (!scenes.empty()) window->setWindowScene(scenes.front());
  return window;
}

std::shared_ptr<UIViewController> UIWindow::rootViewController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return rootViewController_;
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (controller == rootViewController_) return;
  if (rootViewController_) {
    auto oldView = rootViewController_->viewIfLoaded();
    // The old view is taken out only if it still sits directly in this window; it may have been
    // moved elsewhere since.
    if (oldView && oldView->superview().get() == this) oldView->removeFromSuperview();
  }
  rootViewController_ = std::move(controller);
  if (!rootViewController_) return;
  auto view = rootViewController_->view();
  view->setFrame(bounds());
  // Behind everything else, so that views presented over the old root stay in front.
  insertSubview(view, 0);
}

void UIWindow::makeKeyAndVisible() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!windowScene()) {
    const auto& scenes = UIApplication::sharedApplication()->connectedScenes();
    if (!scenes.empty()) setWindowScene(scenes.front());
  }
  setHidden(false);
  // The scene holds a single key window, so this assignment also ends the previous one's role. It
  // needs the scene attached above.
  if (auto scene = windowScene()) scene->keyWindow_ = sharedAs<UIWindow>();
  setNeedsLayout();
}

bool UIWindow::isKeyWindow() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto scene = windowScene_.lock();
  return scene && scene->keyWindow_.lock().get() == this;
}

std::shared_ptr<UIWindowScene> UIWindow::windowScene() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return windowScene_.lock();
}

void UIWindow::setWindowScene(const std::shared_ptr<UIWindowScene>& scene) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto old = windowScene_.lock();
  if (old == scene) return;
  if (old) old->removeWindow(this);
  windowScene_ = scene;
  if (scene) scene->addWindow(sharedAs<UIWindow>());
}

void UIWindow::layoutSubviews() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  UIView::layoutSubviews();
  if (!rootViewController_) return;
  // Only views placed directly in this window get a frame from it; one moved to another superview
  // is left alone.
  auto mine = [this](const std::shared_ptr<UIView>& view) {
    return view && view->superview().get() == this;
  };
  if (auto view = rootViewController_->viewIfLoaded(); mine(view)) view->setFrame(bounds());
  // Follows the presentations upward from the root and recomputes each frame, so sheets keep their
  // top gap when the window's size or insets change.
  for (auto c = rootViewController_->presentedViewController(); c; c = c->presentedViewController())
    if (auto view = c->viewIfLoaded(); mine(view)) view->setFrame(c->frameForPresentation(*this));
}

std::shared_ptr<UIView> UIWindow::firstResponderView() const {
  auto responder = firstResponder_.lock();
  // One that has left this window since it became first responder is no longer one.
  if (!responder || responder->window().get() != this) return nullptr;
  return responder;
}

std::shared_ptr<UIView> UIWindow::keyboard() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Only a text field brings up the keyboard; any other first responder, or none, gives null.
  if (!std::dynamic_pointer_cast<UITextField>(firstResponderView())) return nullptr;
  if (!keyboard_) keyboard_ = std::make_shared<UIKeyboard>();
  const CGRect area = bounds();
  const CGFloat height = UIKeyboard::heightForScreen(
      area.size, UIScreen::mainScreen()->profile().safeAreaInsets.bottom);
  // Recomputed on each call to follow the window's size: a height of 300 in a window 844 high puts
  // the top at 544. The keyboard is returned without being added as a subview; drawChildren draws
  // it after the window's other views.
  keyboard_->setFrame(CGRectMake(0, area.size.height - height, area.size.width, height));
  return keyboard_;
}

void UIWindow::scheduleLayoutPass() {
  if (layoutPassScheduled_) return;
  layoutPassScheduled_ = true;
  // The weak pointer keeps a queued pass from prolonging the window's life.
  DispatchQueue::main()->async([weak = std::weak_ptr<UIWindow>(sharedAs<UIWindow>())] {
    auto window = weak.lock();
    if (!window) return;
    // Cleared before the layout runs, so that a request made during the pass can queue another
    // instead of being dropped.
    window->layoutPassScheduled_ = false;
    window->layoutIfNeeded();
  });
}
