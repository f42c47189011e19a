#pragma once
// A view that shows part of larger content: the content offset is its bounds origin, so its
// subviews move under it. With a zooming view (named by the delegate) it zooms: the zoom scale
// becomes that view's scaling transform, the view sits at the content's origin, and the content
// size follows the view's scaled frame.
//
// Animated setters finish on a later main-queue turn, as the device's animations end; until
// then the old values hold. They finish in the order they were asked for; the person's touch
// stops those still in flight.
// Scroll indicators are kept as settings and not drawn.

#include <memory>

#include "UIKit/UIEdgeInsets.h"
#include "UIKit/UIView.h"

class UIScrollView;

// Every method is optional.
class UIScrollViewDelegate {
 public:
  virtual ~UIScrollViewDelegate() = default;
  // The subview that zooming scales; null (the default) turns zooming off.
  virtual std::shared_ptr<UIView> viewForZoomingInScrollView(
      const std::shared_ptr<UIScrollView>& scrollView) {
    (void)scrollView;
    return nullptr;
  }
  // After the zoom scale has changed.
  virtual void scrollViewDidZoom(const std::shared_ptr<UIScrollView>& scrollView) {
    (void)scrollView;
  }
  // After the content offset has changed.
  virtual void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) {
    (void)scrollView;
  }
  // When an animated offset or zoom change has finished.
  virtual void scrollViewDidEndScrollingAnimation(const std::shared_ptr<UIScrollView>& scrollView) {
    (void)scrollView;
  }
};

class UIScrollView : public UIView {
 public:
  explicit UIScrollView(CGRect frame = CGRectZero);

  // Held weakly.
  std::shared_ptr<UIScrollViewDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate);

  CGSize contentSize() const;
  // Negative or non-finite sides count as 0.
  void setContentSize(CGSize size);
  CGPoint contentOffset() const;
  // Not limited to the content, as on the platform; a non-finite offset is ignored.
  void setContentOffset(CGPoint offset, bool animated = false);
  UIEdgeInsets contentInset() const;
  void setContentInset(UIEdgeInsets inset);

  CGFloat minimumZoomScale() const;
  CGFloat maximumZoomScale() const;
  // Values that are not positive finite numbers are ignored. A maximum below the minimum acts as
  // the minimum.
  void setMinimumZoomScale(CGFloat scale);
  void setMaximumZoomScale(CGFloat scale);
  CGFloat zoomScale() const;
  // Limited to the zoom limits; ignored without a zooming view or for a value that is not a
  // positive finite number. The content point at the middle of the view stays there, as far as
  // the content's edges allow.
  void setZoomScale(CGFloat scale, bool animated = false);
  // Zooms so the rectangle of the zooming view's own coordinates fills the view as far as the
  // limits allow, centred. An empty rectangle is ignored.
  void zoomToRect(CGRect rect, bool animated);

  bool isScrollEnabled() const;
  void setScrollEnabled(bool enabled);
  bool bounces() const;
  void setBounces(bool bounces);
  bool bouncesZoom() const;
  void setBouncesZoom(bool bounces);
  bool alwaysBounceHorizontal() const;
  void setAlwaysBounceHorizontal(bool bounces);
  bool alwaysBounceVertical() const;
  void setAlwaysBounceVertical(bool bounces);
  bool showsHorizontalScrollIndicator() const;
  void setShowsHorizontalScrollIndicator(bool shows);
  bool showsVerticalScrollIndicator() const;
  void setShowsVerticalScrollIndicator(bool shows);

  // The offsets the content may rest at: from -inset to content size + inset - bounds size, and
  // never past the start when the content is smaller than the view.
  CGPoint minimumContentOffset() const;
  CGPoint maximumContentOffset() const;

  // The person's gestures. A pan drags by (dx, dy) points: the content follows the finger, so
  // the offset moves by (-dx, -dy). Without bounces it stops at the content's edges; with them
  // it may overshoot while the finger is down and springs back on a later main-queue turn.
  // Refused (false, nothing moves) while scrolling is disabled, when the view does not take
  // touches, and for a translation that is not finite.
  bool userPan(CGPoint translation);
  // Two fingers around `location`, in the view's own coordinates (those of its bounds, which
  // include the offset, as a gesture's location in the view does): the zoom scale is multiplied
  // by `scale` and limited, the content point under the fingers stays under them, and the
  // offset then comes to rest within the content as after a pan. Refused (false) without a
  // zooming view, when the view does not take touches, or for a scale that is not a positive
  // finite number or a location that is not finite.
  bool userPinch(CGFloat scale, CGPoint location);

 private:
  std::shared_ptr<UIView> zoomingView();
  CGFloat limitZoom(CGFloat scale) const;
  CGPoint clampOffset(CGPoint offset) const;
  // Applies a zoom scale to the zooming view and the content size, without touching the offset.
  void applyZoom(const std::shared_ptr<UIView>& view, CGFloat scale);
  void applyOffset(CGPoint offset);
  void zoomAbout(CGFloat scale, CGPoint location);
  // Runs the change now or on a later turn, unless a touch comes first.
  void perform(bool animated, std::function<void(UIScrollView&)> change);
  void springBackLater();

  std::weak_ptr<UIScrollViewDelegate> delegate_;
  CGSize contentSize_;
  UIEdgeInsets contentInset_;
  CGFloat minimumZoomScale_ = 1;
  CGFloat maximumZoomScale_ = 1;
  CGFloat zoomScale_ = 1;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  bool bouncesZoom_ = true;
  bool alwaysBounceHorizontal_ = false;
  bool alwaysBounceVertical_ = false;
  bool showsHorizontalScrollIndicator_ = true;
  bool showsVerticalScrollIndicator_ = true;
  unsigned long long generation_ = 0;  // counts touches; animations from before one are dropped
};
