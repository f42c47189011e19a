/*
 * Keeps a controller's view, its place in a tree of containers, and its place in a stack of modal
 * presentations. The view is built on first use; code that must not trigger that reads view_ or
 * viewIfLoaded instead. Containers own children strongly through children_ and presenters own what
 * they present through presented_, while the links back, parent_ and presenting_, are weak, so
 * neither pair forms a cycle. Presenting and dismissing mark the controllers involved at once,
 * then a finish step clears the marks and runs the completion, immediately or on a later
 * main-queue turn. The fields have no locks and rely on main-thread use.
 */
#include "UIKit/UIViewController.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

namespace {

// The platform logs refused transitions as warnings; here they are diagnostics, shown only when
// asked for.
void warn(const char* what) {
  if (UIApplication::sharedApplication()->launchArguments().verbose)
    std::fprintf(stderr, "UIKit: %s\n", what);
}

// A sheet on a phone leaves this much of the window showing below the top safe-area edge.
constexpr CGFloat sheetTopGap = 10;

}  // namespace

UIViewController::UIViewController() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
}

std::shared_ptr<UIView> UIViewController::view() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // A loadView that reads the view before setting one gets null rather than endless recursion.
  if (view_ || loadingView_) return view_;
  loadingView_ = true;
  loadView();
  loadingView_ = false;
  // The qualified call bypasses any override, so a view exists before viewDidLoad runs. Because
  // view_ is set by then, viewDidLoad can call view() without starting another load.
  if (!view_) UIViewController::loadView();
  viewDidLoad();
  return view_;
}

std::shared_ptr<UIView> UIViewController::viewIfLoaded() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // The replaced view must lose its link to this controller, or it would go on treating it as its
  // delegate. Setting the same view again skips this.
  if (view_ && view_ != view) view_->viewDelegate_.reset();
  view_ = std::move(view);
  if (view_) view_->viewDelegate_ = sharedAs<UIViewController>();
}

bool UIViewController::isViewLoaded() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return view_ != nullptr;
}

void UIViewController::loadView() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Goes through setView rather than assigning view_, so that the delegate link is made as well.
  setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
}

void UIViewController::viewDidLoad() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
}

void UIViewController::viewDidLayoutSubviews() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
}

UIModalPresentationStyle UIViewController::modalPresentationStyle() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return modalPresentationStyle_;
}

void UIViewController::setModalPresentationStyle(UIModalPresentationStyle style) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  modalPresentationStyle_ = style;
}

const std::string& UIViewController::title() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return title_;
}

void UIViewController::setTitle(std::string title) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  title_ = std::move(title);
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>();
  return navigationItem_;
}

std::shared_ptr<UIViewController> UIViewController::parentViewController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return parent_.lock();
}

const std::vector<std::shared_ptr<UIViewController>>& UIViewController::childViewControllers()
    const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return children_;
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // The search starts at the parent, so a navigation controller asking for its own gets an
  // enclosing one or null, not itself.
  for (auto p = parent_.lock(); p; p = p->parent_.lock())
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
  return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  for (auto p = parent_.lock(); p; p = p->parent_.lock())
    if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(p)) return tabs;
  return nullptr;
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!child || child.get() == this) return;
  for (auto p = parent_.lock(); p; p = p->parent_.lock())
    if (p == child) return;  // an ancestor cannot become a child
  // A controller that is already a child keeps its position, and no removal is reported to it.
  if (child->parent_.lock().get() == this) return;
  // Leaving the old container first keeps a controller in one children_ list at a time. If it had
  // a container, it hears didMoveToParentViewController(nullptr) here, before it joins this one.
  child->removeFromParentViewController();
  children_.push_back(child);
  child->parent_ = sharedAs<UIViewController>();
}

void UIViewController::removeFromParentViewController() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto parent = parent_.lock();
  if (!parent) return;
  // The parent's list may hold the last strong reference, so this one keeps the object alive
  // through the erase and the callback below.
  auto self = sharedAs<UIViewController>();
  std::erase(parent->children_, self);
  parent_.reset();
  didMoveToParentViewController(nullptr);
}

void UIViewController::didMoveToParentViewController(const std::shared_ptr<UIViewController>&) {}

// Filters the request into kept, releases what was held but not kept, then adopts the rest. With A
// and B held and a request of B, null, C, B, where C has no parent, kept becomes B, C; A is
// released, B is already a child and stays, and C is added.
std::vector<std::shared_ptr<UIViewController>> UIViewController::replaceChildViewControllers(
    const std::vector<std::shared_ptr<UIViewController>>& held,
    std::vector<std::shared_ptr<UIViewController>> controllers) {
  auto self = sharedAs<UIViewController>();
  std::vector<std::shared_ptr<UIViewController>> kept;
  for (auto& c : controllers) {
    if (!c || c == self || std::find(kept.begin(), kept.end(), c) != kept.end()) continue;
    auto parent = c->parentViewController();
    // A screen in another container is skipped here, because addChildViewController would
    // otherwise pull it out of that container.
    if (parent && parent != self) continue;
    kept.push_back(std::move(c));
  }
  for (auto& old : held)
    if (std::find(kept.begin(), kept.end(), old) == kept.end()) {
      // Asks for the view without loading it: releasing a screen that was never shown should not
      // build its view.
      if (auto v = old->viewIfLoaded(); v && v->superview() == viewIfLoaded())
        v->removeFromSuperview();
      old->removeFromParentViewController();
    }
  for (auto& c : kept) addChildViewController(c);
  return kept;
}

void UIViewController::showChildView(const std::vector<std::shared_ptr<UIViewController>>& held,
                                     const std::shared_ptr<UIViewController>& shown) {
  auto container = viewIfLoaded();
  if (!container) return;
  for (auto& c : held)
    if (c != shown)
      if (auto v = c->viewIfLoaded(); v && v->superview() == container) v->removeFromSuperview();
  // Calling view() loads the shown child if needed. Index 0 puts it behind the container's other
  // subviews, which therefore stay visible over it.
  if (shown) container->insertSubview(shown->view(), 0);
}

std::shared_ptr<UIPresentationController> UIViewController::presentationController() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!presentationController_)
    presentationController_ =
        std::make_shared<UIPresentationController>(sharedAs<UIViewController>());
  return presentationController_;
}

bool UIViewController::isModalInPresentation() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return modalInPresentation_;
}

void UIViewController::setModalInPresentation(bool modal) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  modalInPresentation_ = modal;
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // What this controller presented itself comes first. Otherwise only the outermost container is
  // asked, since presentViewController records a child's presentation there: a screen inside a
  // navigation controller inside a tab bar controller sees what the tab bar controller presented.
  if (presented_) return presented_;
  // A child presents through its outermost container; what that presented is the child's too,
  // as on the platform.
  auto parent = parent_.lock();
  if (!parent) return nullptr;
  while (auto up = parent->parent_.lock()) parent = up;
  return parent->presented_;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return presenting_.lock();
}

bool UIViewController::isBeingPresented() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return beingPresented_;
}

bool UIViewController::isBeingDismissed() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return beingDismissed_;
}

CGRect UIViewController::frameForPresentation(const UIWindow& window) const {
  const CGRect bounds = window.bounds();
  switch (modalPresentationStyle_) {
    case UIModalPresentationStyle::fullScreen:
    case UIModalPresentationStyle::overFullScreen:
      return bounds;
    case UIModalPresentationStyle::pageSheet:
    case UIModalPresentationStyle::formSheet:
    case UIModalPresentationStyle::automatic: {
      // With a 390 by 844 window and a top inset of 47, top is 57 and the sheet is 787 high,
      // reaching the bottom edge. The minimum keeps the height from going below zero in a window
      // shorter than the gap.
      const CGFloat top = std::min(window.safeAreaInsets().top + sheetTopGap, bounds.size.height);
      return CGRectMake(bounds.origin.x, bounds.origin.y + top, bounds.size.width,
                        bounds.size.height - top);
    }
  }
  return bounds;
}

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller,
                                             bool animated, std::function<void()> completion) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // A child of a container presents through the outermost container, as the platform does,
  // so that the presentation stack starts at the window's root.
  if (auto parent = parent_.lock()) {
    while (auto up = parent->parent_.lock()) parent = up;
    // The checks below then run against the outermost container, so its state, not the child's,
    // decides whether the presentation is refused.
    return parent->presentViewController(std::move(controller), animated, std::move(completion));
  }
  if (!controller) return warn("Refused to present: no view controller given");
  if (controller.get() == this || controller->presenting_.lock() || controller->presented_)
    return warn("Refused to present a view controller that already takes part in a presentation");
  if (presented_)
    return warn("Refused to present on a view controller that is already presenting another");
  if (beingPresented_ || beingDismissed_)
    return warn("Refused to present while a presentation or dismissal is in progress");
  // Reads view_ directly so that a refused call does not load the presenter's view as a side
  // effect.
  auto window = view_ ? view_->window() : nullptr;
  if (!window) return warn("Refused to present on a view controller whose view is not in a window");

  auto self = sharedAs<UIViewController>();
  // The links and the flag are set before the view loads, so the controller's viewDidLoad already
  // sees its presenter and isBeingPresented. A presentation it tries to start from there is
  // refused, as its own is still in progress.
  presented_ = controller;
  controller->presenting_ = self;
  controller->beingPresented_ = true;
  auto view = controller->view();
  view->setFrame(controller->frameForPresentation(*window));
  window->addSubview(view);

  // Holds both controllers strongly, so they outlive the wait for the main queue when animated.
  // The flag is cleared before the completion runs, which lets the completion present or dismiss
  // at once.
  auto finish = [self, controller, completion = std::move(completion)]() mutable {
    controller->beingPresented_ = false;
    if (auto done = std::exchange(completion, nullptr)) done();
  };
  if (animated) {
    DispatchQueue::main()->async(std::move(finish));
  } else {
    finish();
  }
}

void UIViewController::dismissViewControllerAnimated(bool animated,
                                                     std::function<void()> completion) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!presented_) {
    // The presenter has a presented_ of its own, so the forwarded call takes the main path there
    // instead of being forwarded again.
    if (auto presenter = presenting_.lock())
      return presenter->dismissViewControllerAnimated(animated, std::move(completion));
    return warn("Refused to dismiss: the view controller neither presents nor is presented");
  }
  auto target = presented_;
  if (target->beingDismissed_) return warn("Refused to dismiss: already being dismissed");
  if (target->beingPresented_)
    return warn("Refused to dismiss while its presentation is in progress");

  // Everything presented above the target goes with it.
  std::vector<std::shared_ptr<UIViewController>> chain;
  // Collects from the target upward. If A presents B and B presents C, dismissing from A gives the
  // chain B, C. Marking them all now makes each refuse new presentations until the finish step.
  for (auto c = target; c; c = c->presented_) {
    c->beingDismissed_ = true;
    chain.push_back(c);
  }
  auto finish = [self = sharedAs<UIViewController>(), chain = std::move(chain),
                 completion = std::move(completion)]() mutable {
    // Takes the chain apart from the top down, C before B. The chain's own strong references keep
    // each controller alive while the presented_ links that owned it are reset.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const auto& c = *it;
      if (c->view_) c->view_->removeFromSuperview();
      c->presented_.reset();
      c->presenting_.reset();
      c->beingDismissed_ = false;
    }
    // The front of the chain is the dismissed target; the link is cleared only if it still points
    // there. This comes before the completion, so that the completion can present something new
    // from this controller.
    if (self->presented_ == chain.front()) self->presented_.reset();
    if (auto done = std::exchange(completion, nullptr)) done();
  };
  if (animated) {
    DispatchQueue::main()->async(std::move(finish));
  } else {
    finish();
  }
}
