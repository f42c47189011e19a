/*
 * Scrolls by moving the view's own bounds origin and zooms by setting a scaling transform on a
 * subview that the delegate names. Setters and gestures check their input, then go through
 * applyOffset() and applyZoom(), which change the state and tell the delegate. Animated changes
 * and the spring back after a gesture pass through perform(), which queues them on the main queue.
 * An accepted touch raises generation_, and a queued change that finds another count than it was
 * queued with does nothing.
 */
#include "UIKit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/Dispatch.h"

namespace {

bool finite(CGPoint p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

bool positiveFinite(CGFloat v) {
  return std::isfinite(v) && v > 0;
}

}  // namespace

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) {}

std::shared_ptr<UIScrollViewDelegate> UIScrollView::delegate() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return delegate_.lock();
}

void UIScrollView::setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  delegate_ = delegate;
}

CGSize UIScrollView::contentSize() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return contentSize_;
}

void UIScrollView::setContentSize(CGSize size) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // The comparison is false for NaN too, so contentSize_ set here has finite sides that are never
  // negative.
  auto side = [](CGFloat v) { return std::isfinite(v) && v > 0 ? v : 0; };
  contentSize_ = {side(size.width), side(size.height)};
}

CGPoint UIScrollView::contentOffset() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // The offset has no field of its own, so changing the bounds origin by any route is scrolling.
  return bounds().origin;
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!finite(offset)) return;
  perform(animated, [offset](UIScrollView& self) { self.applyOffset(offset); });
}

UIEdgeInsets UIScrollView::contentInset() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return contentInset_;
}

void UIScrollView::setContentInset(UIEdgeInsets inset) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!std::isfinite(inset.top) || !std::isfinite(inset.left) || !std::isfinite(inset.bottom) ||
      !std::isfinite(inset.right))
    return;
  contentInset_ = inset;
}

CGFloat UIScrollView::minimumZoomScale() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return minimumZoomScale_;
}

CGFloat UIScrollView::maximumZoomScale() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return maximumZoomScale_;
}

void UIScrollView::setMinimumZoomScale(CGFloat scale) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (positiveFinite(scale)) minimumZoomScale_ = scale;
}

void UIScrollView::setMaximumZoomScale(CGFloat scale) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (positiveFinite(scale)) maximumZoomScale_ = scale;
}

CGFloat UIScrollView::zoomScale() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return zoomScale_;
}

// The minimum is applied last and so wins when the limits cross: with minimum 2 and maximum 1, a
// scale of 5 becomes 1 and then 2. std::clamp would be undefined for such limits.
CGFloat UIScrollView::limitZoom(CGFloat scale) const {
  return std::max(minimumZoomScale_, std::min(scale, maximumZoomScale_));
}

// Asks the delegate afresh on each call, so the answer may differ between calls; callers keep the
// returned view for the whole of one change.
std::shared_ptr<UIView> UIScrollView::zoomingView() {
  auto d = delegate_.lock();
  if (!d) return nullptr;
  auto view = d->viewForZoomingInScrollView(sharedAs<UIScrollView>());
  // Only a subview can be zoomed; anything else would move views this one does not hold.
  if (!view || view->superview().get() != this) return nullptr;
  return view;
}

// The transform is set from the absolute scale, so repeated zooms do not accumulate. The frame is
// read after it and is therefore the scaled size; placing the centre at half that size puts the
// frame's origin at (0, 0). A 100 by 200 view at scale 2 gets a 200 by 400 frame, its centre at
// (100, 200) and a content size of 200 by 400.
void UIScrollView::applyZoom(const std::shared_ptr<UIView>& view, CGFloat scale) {
  view->setTransform(CGAffineTransformMakeScale(scale, scale));
  const CGRect f = view->frame();
  view->setCenter({f.size.width / 2, f.size.height / 2});
  contentSize_ = f.size;
  // Compared before the field is overwritten. The delegate is called last, so it sees the new
  // scale and content size, but the callers move the offset only afterwards.
  const bool changed = scale != zoomScale_;
  zoomScale_ = scale;
  if (changed)
    if (auto d = delegate_.lock()) d->scrollViewDidZoom(sharedAs<UIScrollView>());
}

void UIScrollView::applyOffset(CGPoint offset) {
  const CGRect b = bounds();
  // An unchanged offset ends here, so clamping one that is already in range does not call
  // scrollViewDidScroll.
  if (b.origin == offset) return;
  setBounds({offset, b.size});
  if (auto d = delegate_.lock()) d->scrollViewDidScroll(sharedAs<UIScrollView>());
}

CGPoint UIScrollView::minimumContentOffset() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return {-contentInset_.left, -contentInset_.top};
}

// With content 1000 high, a bottom inset of 34 and a view 844 high, the largest y is 1000 + 34 -
// 844 = 190. Content 500 high would give a negative value, so the minimum is used instead. This
// keeps high at or above low, which std::clamp in clampOffset() requires.
CGPoint UIScrollView::maximumContentOffset() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  const CGSize size = bounds().size;
  const CGPoint low = minimumContentOffset();
  return {std::max(low.x, contentSize_.width + contentInset_.right - size.width),
          std::max(low.y, contentSize_.height + contentInset_.bottom - size.height)};
}

CGPoint UIScrollView::clampOffset(CGPoint offset) const {
  const CGPoint low = minimumContentOffset();
  const CGPoint high = maximumContentOffset();
  return {std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y)};
}

// Works on one axis like this: at scale 1 with offset 100, a location of 300 lies 200 below the
// view's top. Zooming to 2 moves that content point to 600, so the offset becomes 600 - 200 = 400.
// The result is not clamped; callers do that at once or by springing back.
void UIScrollView::zoomAbout(CGFloat scale, CGPoint location) {
  auto view = zoomingView();
  if (!view) return;
  const CGFloat from = zoomScale_;
  const CGFloat to = limitZoom(scale);
  // Scale and offset are read before applyZoom(), which overwrites the scale and calls the
  // delegate.
  const CGPoint offset = contentOffset();
  // The content point under `location` is location / from in the zooming view's own units; it
  // lands at location × to / from, and the offset moves so that it shows where it did.
  const CGPoint onView{location.x - offset.x, location.y - offset.y};
  applyZoom(view, to);
  applyOffset({location.x * to / from - onView.x, location.y * to / from - onView.y});
}

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!positiveFinite(scale)) return;
  perform(animated, [scale](UIScrollView& self) {
    const CGRect b = self.bounds();
    // The bounds include the offset, so their midpoint is already in the coordinates zoomAbout()
    // expects.
    self.zoomAbout(scale, {CGRectGetMidX(b), CGRectGetMidY(b)});
    self.applyOffset(self.clampOffset(self.contentOffset()));
  });
}

void UIScrollView::zoomToRect(CGRect rect, bool animated) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (CGRectIsEmpty(rect) || !finite(rect.origin) || !std::isfinite(rect.size.width) ||
      !std::isfinite(rect.size.height))
    return;
  // Gives the rectangle positive sides, so the divisions below yield a positive scale.
  const CGRect r = CGRectStandardize(rect);
  perform(animated, [r](UIScrollView& self) {
    auto view = self.zoomingView();
    if (!view) return;
    const CGSize size = self.bounds().size;
    const CGFloat scale =
        self.limitZoom(std::min(size.width / r.size.width, size.height / r.size.height));
    self.applyZoom(view, scale);
    self.applyOffset(self.clampOffset(
        {CGRectGetMidX(r) * scale - size.width / 2, CGRectGetMidY(r) * scale - size.height / 2}));
  });
}

// An unanimated change runs before this returns. A queued one holds the view weakly, so it does
// not keep the view alive, and it works from the state at the time it runs.
void UIScrollView::perform(bool animated, std::function<void(UIScrollView&)> change) {
  if (!animated) return change(*this);
  const auto generation = generation_;
  DispatchQueue::main()->async([weak = std::weak_ptr<UIScrollView>(sharedAs<UIScrollView>()),
                                generation, change = std::move(change)] {
    auto self = weak.lock();
    if (!self || self->generation_ != generation) return;
    change(*self);
    if (auto d = self->delegate_.lock()) d->scrollViewDidEndScrollingAnimation(self);
  });
}

void UIScrollView::springBackLater() {
  perform(true,
          [](UIScrollView& self) { self.applyOffset(self.clampOffset(self.contentOffset())); });
}

bool UIScrollView::userPan(CGPoint translation) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!scrollEnabled_ || !isUserInteractionEnabled() || !finite(translation)) return false;
  // Raised before springBackLater() takes its copy of the count, so this pan's own spring survives
  // while earlier changes are dropped.
  ++generation_;  // the touch stops whatever was animating
  const CGPoint offset = contentOffset();
  const CGPoint moved{offset.x - translation.x, offset.y - translation.y};
  if (!bounces_) {
    applyOffset(clampOffset(moved));
    return true;
  }
  // From offset 0, a drag of 30 points down gives -30 here; without insets the spring later
  // returns it to 0.
  applyOffset(moved);
  springBackLater();
  return true;
}

bool UIScrollView::userPinch(CGFloat scale, CGPoint location) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!positiveFinite(scale) || !finite(location) || !isUserInteractionEnabled()) return false;
  // Checked before the count is raised, so a refused pinch leaves running animations alone.
  if (!zoomingView()) return false;
  ++generation_;
  // The gesture's scale is relative: at zoom 2, a pinch of 1.5 asks for 3, which zoomAbout() then
  // limits.
  zoomAbout(zoomScale_ * scale, location);
  if (!bounces_) {
    applyOffset(clampOffset(contentOffset()));
  } else {
    springBackLater();
  }
  return true;
}

// Defines a plain getter and setter that store the value and trigger no layout or scrolling.
// Because it is a macro, __PRETTY_FUNCTION__ names the individual method in each assertion.
#define FLAG(getter, setter, field)                \
  bool UIScrollView::getter() const {              \
    dispatchAssertMainThread(__PRETTY_FUNCTION__); \
    return field;                                  \
  }                                                \
  void UIScrollView::setter(bool value) {          \
    dispatchAssertMainThread(__PRETTY_FUNCTION__); \
    field = value;                                 \
  }
FLAG(isScrollEnabled, setScrollEnabled, scrollEnabled_)
FLAG(bounces, setBounces, bounces_)
FLAG(bouncesZoom, setBouncesZoom, bouncesZoom_)
FLAG(alwaysBounceHorizontal, setAlwaysBounceHorizontal, alwaysBounceHorizontal_)
FLAG(alwaysBounceVertical, setAlwaysBounceVertical, alwaysBounceVertical_)
FLAG(showsHorizontalScrollIndicator, setShowsHorizontalScrollIndicator,
     showsHorizontalScrollIndicator_)
FLAG(showsVerticalScrollIndicator, setShowsVerticalScrollIndicator, showsVerticalScrollIndicator_)
#undef FLAG
