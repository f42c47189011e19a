/*
 * Keeps a tree of views in which a superview owns its subviews and is pointed back to weakly, so
 * that walks up the tree find geometry, tint, window and pending layout. Position is stored as a
 * center, a bounds rectangle and a transform; the frame is worked out from them when asked for. A
 * layout request marks the view and its ancestors and has the window schedule a pass, which
 * follows the marks down again. The first responder is held by the window, and the views here set
 * and clear it. The public methods assert the main thread, as the shared state has no lock.
 */
#include "UIKit/UIView.h"
#include "UIKit/UIStackView.h"

#include <utility>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Dispatch/Dispatch.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIViewDrawing.h"
#include "UIKit/UIWindow.h"

UIView::UIView(CGRect frame) : layer_(std::make_shared<CALayer>()) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Center and size are the stored form: a frame of (10, 20, 100, 40) becomes center (60, 40) and
  // size 100 by 40. A null rectangle has no usable middle, so it counts as zero.
  const CGRect f = CGRectIsNull(frame) ? CGRectZero : CGRectStandardize(frame);
  center_ = {CGRectGetMidX(f), CGRectGetMidY(f)};
  boundsSize_ = f.size;
}

std::shared_ptr<UIView> UIView::initWithFrame(CGRect frame) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return std::make_shared<UIView>(frame);
}

CGRect UIView::frame() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // The box is built around the origin so that the transform acts about the center, and is moved
  // there last. With size 100 by 40, center (60, 40) and a quarter turn, (-50, -20, 100, 40)
  // becomes (-20, -50, 40, 100) and the frame (40, -10, 40, 100).
  const CGRect local = CGRectMake(-boundsSize_.width / 2, -boundsSize_.height / 2,
                                  boundsSize_.width, boundsSize_.height);
  const CGRect box = CGAffineTransformIsIdentity(transform_)
                         ? local
                         : CGRectApplyAffineTransform(local, transform_);
  return CGRectOffset(box, center_.x, center_.y);
}

void UIView::setFrame(CGRect frame) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (CGRectIsNull(frame)) return;
  frame = CGRectStandardize(frame);
  CGSize size = frame.size;
  // Under a scaling transform the bounds take the size that scales to the frame; other
  // transforms keep the bounds and only move the view, as the frame is then ill-defined.
  if (!CGAffineTransformIsIdentity(transform_)) {
    // With b and c zero the transform only scales, mirrors or moves, and setTransform has refused
    // a zero a or d. Mirroring makes a factor negative, hence the absolute values. At scale 2, a
    // frame 200 wide gives bounds 100 wide.
    if (transform_.b == 0 && transform_.c == 0) {
      size = {size.width / std::abs(transform_.a), size.height / std::abs(transform_.d)};
    } else {
      size = boundsSize_;
    }
  }
  // Compared before the size is overwritten. A plain move asks for no layout, since subviews are
  // placed in this view's own coordinates.
  const bool resized = size != boundsSize_;
  center_ = {CGRectGetMidX(frame), CGRectGetMidY(frame)};
  boundsSize_ = size;
  if (resized) setNeedsLayout();
}

CGRect UIView::bounds() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return {boundsOrigin_, boundsSize_};
}

void UIView::setBounds(CGRect bounds) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (CGRectIsNull(bounds)) return;
  bounds = CGRectStandardize(bounds);
  boundsOrigin_ = bounds.origin;
  // A new origin alone shifts the content without asking for layout, which keeps scrolling cheap.
  if (bounds.size == boundsSize_) return;
  boundsSize_ = bounds.size;
  setNeedsLayout();
}

CGPoint UIView::center() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return center_;
}

void UIView::setCenter(CGPoint center) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  center_ = center;
}

CGAffineTransform UIView::transform() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return transform_;
}

void UIView::setTransform(CGAffineTransform transform) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // pointFromSuperview needs the inverse and setFrame divides by a and d, so a zero determinant is
  // refused. An infinite or NaN factor makes the determinant non-finite too; the translation is
  // not part of it and is checked separately.
  const CGFloat det = transform.a * transform.d - transform.b * transform.c;
  if (!std::isfinite(det) || det == 0 || !std::isfinite(transform.tx) ||
      !std::isfinite(transform.ty))
    return;
  transform_ = transform;
}

CGPoint UIView::pointToSuperview(CGPoint p) const {
  // Measured from the middle of the bounds, because the transform applies there. With bounds
  // origin (0, 50), size 100 by 100, center (50, 50) and no transform, (10, 60) becomes (-40, -40)
  // and then (10, 10): the content appears 50 points higher.
  const CGPoint local{p.x - boundsOrigin_.x - boundsSize_.width / 2,
                      p.y - boundsOrigin_.y - boundsSize_.height / 2};
  const CGPoint moved = CGPointApplyAffineTransform(local, transform_);
  return {moved.x + center_.x, moved.y + center_.y};
}

CGPoint UIView::pointFromSuperview(CGPoint p) const {
  // The steps of pointToSuperview undone in reverse order; a change to one has to be made in the
  // other.
  const CGPoint local = CGPointApplyAffineTransform({p.x - center_.x, p.y - center_.y},
                                                    CGAffineTransformInvert(transform_));
  return {local.x + boundsOrigin_.x + boundsSize_.width / 2,
          local.y + boundsOrigin_.y + boundsSize_.height / 2};
}

CGPoint UIView::pointToScreen(CGPoint p) const {
  p = pointToSuperview(p);
  for (auto v = superview_.lock(); v; v = v->superview_.lock()) p = v->pointToSuperview(p);
  return p;
}

CGPoint UIView::pointFromScreen(CGPoint p) const {
  // Conversion down the tree must start at the root, but the links lead upwards, so the ancestors
  // are collected first and then walked backwards.
  std::vector<const UIView*> chain{this};
  for (auto v = superview_.lock(); v; v = v->superview_.lock()) chain.push_back(v.get());
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->pointFromSuperview(p);
  return p;
}

CGPoint UIView::convertPoint(CGPoint point, const std::shared_ptr<UIView>& toView) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  const CGPoint onScreen = pointToScreen(point);
  if (toView) return toView->pointFromScreen(onScreen);
  // The window's coordinates: those of the root of this view's tree.
  const UIView* root = this;
  for (auto v = superview_.lock(); v; v = v->superview_.lock()) root = v.get();
  return root->pointFromScreen(onScreen);
}

CGRect UIView::convertRect(CGRect rect, const std::shared_ptr<UIView>& toView) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (CGRectIsNull(rect)) return CGRectNull;
  const CGRect r = CGRectStandardize(rect);
  // All four corners are needed once something is rotated. A 10 by 10 square turned by 45 degrees
  // has two opposite corners on one vertical line, so those two alone would give a box of no
  // width.
  const CGPoint corners[4] = {r.origin,
                              {CGRectGetMaxX(r), r.origin.y},
                              {r.origin.x, CGRectGetMaxY(r)},
                              {CGRectGetMaxX(r), CGRectGetMaxY(r)}};
  CGFloat minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const CGPoint p = convertPoint(corners[i], toView);
    // The first corner sets the limits; starting from zero would stretch the box to include the
    // origin.
    if (i == 0) {
      minX = maxX = p.x;
      minY = maxY = p.y;
    }
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return CGRectMake(minX, minY, maxX - minX, maxY - minY);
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
  // Checked before anything moves, so the tree is unchanged when this throws.
  if (isDescendantOfView(view))
    throw std::invalid_argument(
        "UIView: a view cannot become a subview of itself or of a view below it");
  // A view that only changes its place among its siblings is not sent through removeFromSuperview,
  // which would end its first responder status.
  if (view->superview_.lock().get() == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    subviews_.erase(it);
  } else {
    view->removeFromSuperview();
  }
  // The index is limited after the erase and so counts places without the view. Among A, B, C,
  // moving A to 1 gives B, A, C; addSubview passes 3, which becomes 2 and gives B, C, A.
  subviews_.insert(
      subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
  view->superview_ = sharedAs<UIView>();
  // Has to follow the new superview link, along which the request reaches the ancestors and the
  // window.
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
  // Climbs to the root. In a tree that is not in a window the root is a plain view, so the cast
  // gives null.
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
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  // A stack view gives a hidden arranged view no room, so it lays out again.
  if (auto stack = std::dynamic_pointer_cast<UIStackView>(superview())) stack->setNeedsLayout();
}

std::shared_ptr<UIColor> UIView::backgroundColor() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return backgroundColor_;
}

void UIView::setBackgroundColor(std::shared_ptr<UIColor> color) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  backgroundColor_ = std::move(color);
}

CGFloat UIView::alpha() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return alpha_;
}

void UIView::setAlpha(CGFloat alpha) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // std::clamp would let NaN through, as comparisons with it are false.
  if (std::isnan(alpha)) return;
  alpha_ = std::clamp<CGFloat>(alpha, 0, 1);
}

bool UIView::clipsToBounds() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return layer_->masksToBounds();
}

void UIView::setClipsToBounds(bool clips) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  layer_->setMasksToBounds(clips);
}

const std::shared_ptr<CALayer>& UIView::layer() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return layer_;
}

std::shared_ptr<UIColor> UIView::tintColor() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Looked up at each call and not copied down, so a new tint on an ancestor shows in the views
  // below that set none.
  if (tintColor_) return tintColor_;
  for (auto v = superview_.lock(); v; v = v->superview_.lock())
    if (v->tintColor_) return v->tintColor_;
  return UIColor::systemBlueColor();
}

void UIView::setTintColor(std::shared_ptr<UIColor> color) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  tintColor_ = std::move(color);
}

UIViewContentMode UIView::contentMode() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return contentMode_;
}

void UIView::setContentMode(UIViewContentMode mode) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  contentMode_ = mode;
}

const std::string& UIView::accessibilityLabel() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return accessibilityLabel_;
}

void UIView::setAccessibilityLabel(std::string label) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  accessibilityLabel_ = std::move(label);
}

bool UIView::isUserInteractionEnabled() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return userInteractionEnabled_;
}

void UIView::setUserInteractionEnabled(bool enabled) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  userInteractionEnabled_ = enabled;
}

CGSize UIView::sizeThatFits(CGSize) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return boundsSize_;
}

void UIView::sizeToFit() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  const CGRect f = frame();
  const CGSize fitted = sizeThatFits(f.size);
  // The origin stays, so the center moves: without a transform, (10, 10, 100, 40) fitted to 60 by
  // 20 takes the center from (60, 30) to (40, 20).
  setFrame(CGRectMake(f.origin.x, f.origin.y, fitted.width, fitted.height));
}

void UIView::drawRect(CGRect) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
}

bool UIView::drawViewHierarchyInRect(CGRect rect, bool afterScreenUpdates) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  CGContextRef c = UIGraphicsGetCurrentContext();
  // The bounds size is a divisor below, so an empty view has to stop here.
  if (!c || CGRectIsEmpty(rect) || boundsSize_.width <= 0 || boundsSize_.height <= 0) return false;
  // Pending layout is what the next screen update would show.
  if (afterScreenUpdates) layoutIfNeeded();
  const CGRect r = CGRectStandardize(rect);
  CGContextSaveGState(c);
  CGContextTranslateCTM(c, r.origin.x, r.origin.y);
  // Comes after the move to the rectangle's origin, so that the origin is not scaled. A 100 by 50
  // view drawn into (10, 10, 200, 100) is scaled by 2, and its far corner lands on (210, 110).
  CGContextScaleCTM(c, r.size.width / boundsSize_.width, r.size.height / boundsSize_.height);
  // Drawn as if at the origin, untransformed: the rectangle says where it goes.
  const CGPoint keepCenter = center_;
  const CGAffineTransform keepTransform = transform_;
  center_ = {boundsSize_.width / 2, boundsSize_.height / 2};
  transform_ = CGAffineTransformIdentity;
  orvanta::uikit::drawViewTree(*this, c);
  center_ = keepCenter;
  transform_ = keepTransform;
  CGContextRestoreGState(c);
  return true;
}

CGRect UIView::rectOnScreen() const {
  const CGPoint a = pointToScreen(boundsOrigin_);
  const CGPoint b =
      pointToScreen({boundsOrigin_.x + boundsSize_.width, boundsOrigin_.y + boundsSize_.height});
  // A mirroring transform can put the second corner left of or above the first; standardizing
  // turns the negative size round.
  return CGRectStandardize(CGRectMake(a.x, a.y, b.x - a.x, b.y - a.y));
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
  // Each side is the overlap with the unsafe edge, from nothing up to the view's full extent. With
  // the safe area starting at y 50, a view from 20 to 100 gets a top inset of 30, one from 0 to 40
  // gets 40 and one starting at 60 gets 0.
  return {clampTo(CGRectGetMinY(safe) - CGRectGetMinY(mine), height),
          clampTo(CGRectGetMinX(safe) - CGRectGetMinX(mine), width),
          clampTo(CGRectGetMaxY(mine) - CGRectGetMaxY(safe), height),
          clampTo(CGRectGetMaxX(mine) - CGRectGetMaxX(safe), width)};
}

void UIView::setNeedsLayout() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  needsLayout_ = true;
  // Raised at every request, even when the view is already waiting, because measured sizes are
  // checked against it. For the same reason the climb below does not stop at an ancestor that is
  // already marked.
  ++layoutGeneration_;
  // A layout pass then visits only the branches that lead to views waiting for it.
  for (auto v = superview_.lock(); v; v = v->superview_.lock()) {
    v->descendantNeedsLayout_ = true;
    ++v->layoutGeneration_;
  }
  // Outside a window the marks just stay; attach asks again when the view is added to a superview,
  // and that request can reach a window.
  if (auto w = window()) w->scheduleLayoutPass();
}

void UIView::layoutIfNeeded() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Like the platform, start from the highest ancestor that waits for layout, so that its
  // layoutSubviews sets this view's frame before this view lays out its own subviews.
  UIView* top = this;
  // Goes on past the first waiting ancestor, so that the last one found, the highest, is where
  // layout starts.
  for (auto v = superview_.lock(); v; v = v->superview_.lock())
    if (v->needsLayout_) top = v.get();
  top->layoutSubtreeIfNeeded();
}

void UIView::layoutSubtreeIfNeeded() {
  auto self = sharedAs<UIView>();  // layout code may remove this view from its superview
  if (needsLayout_) {
    // Cleared before the call, so that a request made during layoutSubviews survives for a later
    // pass.
    needsLayout_ = false;
    layoutSubviews();
    if (auto controller = viewDelegate_.lock()) controller->viewDidLayoutSubviews();
  }
  // Read after this view's own layout, so subviews it has just resized are laid out in the same
  // pass. Clearing it before the visit keeps requests made by the children during it.
  if (!std::exchange(descendantNeedsLayout_, false)) return;
  const auto children = subviews_;  // layout may add or remove subviews
  // A child that an earlier one's layout has taken out is skipped. One added meanwhile is not in
  // the copy, but attaching it has marked this view again.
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
  // Clears the window's reference without asking the responder. The other way goes through its own
  // resignFirstResponder, which may refuse and, in a text field, sends the end event.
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
  // Asked only once this view is known to be able to take over, so a failed attempt does not
  // disturb the current responder. If that one refuses, it stays. Between two text fields, the end
  // event of the old one therefore comes before the begin event of the new one.
  if (auto current = w->firstResponderView(); current && !current->resignFirstResponder())
    return false;
  w->firstResponder_ = sharedAs<UIView>();
  return true;
}

bool UIView::resignFirstResponder() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!canResignFirstResponder()) return false;
  // Resigning a view that is not the first responder succeeds too, but must leave another view's
  // status alone.
  if (auto w = window(); w && w->firstResponder_.lock().get() == this) w->firstResponder_.reset();
  return true;
}

bool UIView::isFirstResponder() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto w = window();
  return w && w->firstResponderView().get() == this;
}
