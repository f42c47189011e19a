#include "UIKit/UIView.h"

#include <algorithm>
#include <stdexcept>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

UIView::UIView(CGRect frame) : frame_(CGRectIsNull(frame) ? CGRectZero : CGRectStandardize(frame)) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
}

std::shared_ptr<UIView> UIView::initWithFrame(CGRect frame) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return std::make_shared<UIView>(frame);
}

CGRect UIView::frame() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return frame_;
}

void UIView::setFrame(CGRect frame) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (CGRectIsNull(frame)) return;
  frame = CGRectStandardize(frame);
  const bool resized = frame.size != frame_.size;
  frame_ = frame;
  if (resized) setNeedsLayout();
}

CGRect UIView::bounds() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return {boundsOrigin_, frame_.size};
}

void UIView::setBounds(CGRect bounds) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (CGRectIsNull(bounds)) return;
  bounds = CGRectStandardize(bounds);
  boundsOrigin_ = bounds.origin;
  if (bounds.size == frame_.size) return;
  const CGPoint middle = center();
  frame_ = CGRectMake(middle.x - bounds.size.width / 2, middle.y - bounds.size.height / 2,
                      bounds.size.width, bounds.size.height);
  setNeedsLayout();
}

CGPoint UIView::center() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return {CGRectGetMidX(frame_), CGRectGetMidY(frame_)};
}

void UIView::setCenter(CGPoint center) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  frame_.origin = {center.x - frame_.size.width / 2, center.y - frame_.size.height / 2};
}

std::shared_ptr<UIView> UIView::superview() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return superview_.lock();
}

const std::vector<std::shared_ptr<UIView>>& UIView::subviews() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return subviews_;
}

void UIView::addSubview(std::shared_ptr<UIView> view) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  attach(std::move(view), subviews_.size());
}

void UIView::insertSubview(std::shared_ptr<UIView> view, size_t index) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  attach(std::move(view), index);
}

void UIView::attach(std::shared_ptr<UIView> view, size_t index) {
  if (!view) return;
  if (isDescendantOfView(view))
    throw std::invalid_argument(
        "UIView: a view cannot become a subview of itself or of a view below it");
  if (view->superview_.lock().get() == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    subviews_.erase(it);
  } else {
    view->removeFromSuperview();
  }
  subviews_.insert(
      subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
  view->superview_ = sharedAs<UIView>();
  view->setNeedsLayout();
  setNeedsLayout();
}

void UIView::removeFromSuperview() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto parent = superview_.lock();
  if (!parent) return;
  auto self = sharedAs<UIView>();  // the superview held the last reference, perhaps
  // A first responder that leaves its window stops being one, as on the platform.
  if (auto window = self->window()) {
    auto responder = window->firstResponder_.lock();
    if (responder && responder->isDescendantOfView(self)) window->firstResponder_.reset();
  }
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
  superview_.reset();
  parent->setNeedsLayout();
}

bool UIView::isDescendantOfView(const std::shared_ptr<UIView>& view) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!view) return false;
  if (view.get() == this) return true;
  for (auto v = superview_.lock(); v; v = v->superview_.lock())
    if (v == view) return true;
  return false;
}

std::shared_ptr<UIWindow> UIView::window() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto top = std::const_pointer_cast<UIView>(sharedAs<UIView>());
  while (auto up = top->superview_.lock()) top = std::move(up);
  return std::dynamic_pointer_cast<UIWindow>(top);
}

bool UIView::isHidden() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return hidden_;
}

void UIView::setHidden(bool hidden) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  hidden_ = hidden;
}

CGRect UIView::rectOnScreen() const {
  // Each step maps a point of a view into its superview: subtract the bounds origin, add the
  // frame origin. The window's frame is already in screen coordinates.
  CGPoint point = boundsOrigin_;
  auto step = [&point](const UIView& v) {
    point = {point.x - v.boundsOrigin_.x + v.frame_.origin.x,
             point.y - v.boundsOrigin_.y + v.frame_.origin.y};
  };
  step(*this);
  for (auto v = superview_.lock(); v; v = v->superview_.lock()) step(*v);
  return {point, frame_.size};
}

UIEdgeInsets UIView::safeAreaInsets() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!window()) return UIEdgeInsetsZero;
  const auto& screen = UIScreen::mainScreen();
  const CGRect safe = UIEdgeInsetsInsetRect(screen->bounds(), screen->profile().safeAreaInsets);
  const CGRect mine = rectOnScreen();
  auto clampTo = [](CGFloat value, CGFloat limit) { return std::clamp<CGFloat>(value, 0, limit); };
  const CGFloat width = CGRectGetWidth(mine);
  const CGFloat height = CGRectGetHeight(mine);
  return {clampTo(CGRectGetMinY(safe) - CGRectGetMinY(mine), height),
          clampTo(CGRectGetMinX(safe) - CGRectGetMinX(mine), width),
          clampTo(CGRectGetMaxY(mine) - CGRectGetMaxY(safe), height),
          clampTo(CGRectGetMaxX(mine) - CGRectGetMaxX(safe), width)};
}

void UIView::setNeedsLayout() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  needsLayout_ = true;
  if (auto w = window()) w->scheduleLayoutPass();
}

void UIView::layoutIfNeeded() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Like the platform, start from the highest ancestor that waits for layout, so that its
  // layoutSubviews sets this view's frame before this view lays out its own subviews.
  UIView* top = this;
  for (auto v = superview_.lock(); v; v = v->superview_.lock())
    if (v->needsLayout_) top = v.get();
  top->layoutSubtreeIfNeeded();
}

void UIView::layoutSubtreeIfNeeded() {
  auto self = sharedAs<UIView>();  // layout code may remove this view from its superview
  if (needsLayout_) {
    needsLayout_ = false;
    layoutSubviews();
    if (auto controller = viewDelegate_.lock()) controller->viewDidLayoutSubviews();
  }
  const auto children = subviews_;  // layout may add or remove subviews
  for (const auto& child : children)
    if (child->superview_.lock() == self) child->layoutSubtreeIfNeeded();
}

void UIView::layoutSubviews() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
}

bool UIView::endEditing(bool force) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto w = window();
  if (!w) return true;
  auto responder = w->firstResponderView();
  if (!responder || !responder->isDescendantOfView(sharedAs<UIView>())) return true;
  if (force) {
    w->firstResponder_.reset();
    return true;
  }
  return responder->resignFirstResponder();
}

bool UIView::becomeFirstResponder() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (isFirstResponder()) return true;
  auto w = window();
  if (!w || !canBecomeFirstResponder()) return false;
  if (auto current = w->firstResponderView(); current && !current->resignFirstResponder())
    return false;
  w->firstResponder_ = sharedAs<UIView>();
  return true;
}

bool UIView::resignFirstResponder() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!canResignFirstResponder()) return false;
  if (auto w = window(); w && w->firstResponder_.lock().get() == this) w->firstResponder_.reset();
  return true;
}

bool UIView::isFirstResponder() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto w = window();
  return w && w->firstResponderView().get() == this;
}
