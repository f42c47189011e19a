/*
 * Shows one image by computing where it goes in the bounds and letting the image draw itself
 * there. contentRect does the geometry from its arguments alone; drawRect feeds it the current
 * mode, bounds and image size at each draw, so nothing about placement is stored. Reading,
 * setting, measuring and drawing the image assert the main thread.
 */
#include "UIKit/UIImageView.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIImage.h"

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
}

std::shared_ptr<UIImageView> UIImageView::initWithImage(std::shared_ptr<UIImage> image) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  const CGSize size = image ? image->size() : CGSizeZero;
  auto view = std::make_shared<UIImageView>(CGRectMake(0, 0, size.width, size.height));
  view->setImage(std::move(image));
  return view;
}

std::shared_ptr<UIImage> UIImageView::image() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return image_;
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  image_ = std::move(image);
}

CGRect UIImageView::contentRect(UIViewContentMode mode, CGRect bounds, CGSize imageSize) {
  const CGRect b = CGRectStandardize(bounds);
  const CGFloat w = imageSize.width, h = imageSize.height;
  // Written as negated comparisons so that NaN is caught along with zero, which the divisions
  // below could not take.
  if (!(w > 0) || !(h > 0)) return b;
  // fx and fy say how much of the spare space goes before the picture: 0 puts it at the left or
  // top, 1 at the right or bottom. For a larger picture the spare space is negative and it
  // overhangs the bounds.
  auto placed = [&](CGFloat width, CGFloat height, CGFloat fx, CGFloat fy) {
    return CGRectMake(b.origin.x + (b.size.width - width) * fx,
                      b.origin.y + (b.size.height - height) * fy, width, height);
  };
  switch (mode) {
    case UIViewContentMode::scaleToFill:
    case UIViewContentMode::redraw:
      return b;
    case UIViewContentMode::scaleAspectFit: {
      // In 200 by 100 bounds a 50 by 50 picture has ratios 4 and 2; the smaller gives 100 by 100
      // at x 50.
      const CGFloat k = std::min(b.size.width / w, b.size.height / h);
      return placed(w * k, h * k, 0.5, 0.5);
    }
    case UIViewContentMode::scaleAspectFill: {
      // With the same numbers the larger ratio gives 200 by 200 at y -50, overhanging top and
      // bottom equally.
      const CGFloat k = std::max(b.size.width / w, b.size.height / h);
      return placed(w * k, h * k, 0.5, 0.5);
    }
    case UIViewContentMode::center:
      return placed(w, h, 0.5, 0.5);
    case UIViewContentMode::top:
      return placed(w, h, 0.5, 0);
    case UIViewContentMode::bottom:
      return placed(w, h, 0.5, 1);
    case UIViewContentMode::left:
      return placed(w, h, 0, 0.5);
    case UIViewContentMode::right:
      return placed(w, h, 1, 0.5);
    case UIViewContentMode::topLeft:
      return placed(w, h, 0, 0);
    case UIViewContentMode::topRight:
      return placed(w, h, 1, 0);
    case UIViewContentMode::bottomLeft:
      return placed(w, h, 0, 1);
    case UIViewContentMode::bottomRight:
      return placed(w, h, 1, 1);
  }
  return b;
}

CGSize UIImageView::sizeThatFits(CGSize) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return image_ ? image_->size() : CGSizeZero;
}

void UIImageView::drawRect(CGRect) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!image_) return;
  image_->drawInRect(contentRect(contentMode(), bounds(), image_->size()));
}
