/*
 * Builds a vector shape and paints or clips with it in the current context. The factories and the
 * add methods only extend the stored path; nothing is drawn until fill, stroke or addClip hands it
 * over, so one path can be used repeatedly. Line width and fill rule are kept beside the path and
 * read at that moment.
 */
#include "UIKit/UIBezierPath.h"

#include <cmath>
#include <numbers>

#include "UIKit/UIGraphics.h"

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPath() {
  return std::make_shared<UIBezierPath>();
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRect(CGRect rect) {
  auto path = bezierPath();
  path->path_.addRect(rect);
  return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRoundedRect(CGRect rect,
                                                                      CGFloat cornerRadius) {
  auto path = bezierPath();
  path->path_.addRoundedRect(rect, cornerRadius);
  return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithOvalInRect(CGRect rect) {
  auto path = bezierPath();
  // Tested before any arithmetic: a null rectangle has no usable centre, so it gives an empty
  // path.
  if (CGRectIsNull(rect)) return path;
  const CGRect r = CGRectStandardize(rect);
  // A circle scaled into the rectangle: four quarter curves with the usual control distance.
  constexpr CGFloat k = 0.5522847498307936;
  // A 100 by 50 rectangle at the origin has centre (50, 25) and radii 50 and 25. The path starts
  // at (100, 25), and its first curve ends at (50, 50) with controls near (100, 38.8) and (77.6,
  // 50).
  const CGFloat cx = CGRectGetMidX(r), cy = CGRectGetMidY(r);
  const CGFloat rx = r.size.width / 2, ry = r.size.height / 2;
  auto& p = path->path_;
  p.moveToPoint({cx + rx, cy});
  p.addCurveToPoint({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  p.addCurveToPoint({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  p.addCurveToPoint({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  p.addCurveToPoint({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  p.closeSubpath();
  return path;
}

void UIBezierPath::moveToPoint(CGPoint point) {
  path_.moveToPoint(point);
}

void UIBezierPath::addLineToPoint(CGPoint point) {
  path_.addLineToPoint(point);
}

void UIBezierPath::addCurveToPoint(CGPoint end, CGPoint control1, CGPoint control2) {
  // The end point comes first in this method but last in the path's own call.
  path_.addCurveToPoint(control1, control2, end);
}

void UIBezierPath::closePath() {
  path_.closeSubpath();
}

void UIBezierPath::setLineWidth(CGFloat width) {
  // A negative, infinite or NaN width is ignored and the former one stays.
  if (std::isfinite(width) && width >= 0) lineWidth_ = width;
}

CGRect UIBezierPath::bounds() const {
  const CGRect box = path_.boundingBox();
  return CGRectIsNull(box) ? CGRectZero : box;
}

void UIBezierPath::fill() const {
  CGContextFillPathWith(UIGraphicsGetCurrentContext(), path_, evenOdd_);
}

void UIBezierPath::stroke() const {
  CGContextRef c = UIGraphicsGetCurrentContext();
  if (!c) return;
  // The saved state keeps this path's line width from leaking into the caller's later strokes.
  CGContextSaveGState(c);
  CGContextSetLineWidth(c, lineWidth_);
  CGContextStrokePathWith(c, path_);
  CGContextRestoreGState(c);
}

void UIBezierPath::addClip() const {
  CGContextClipToPath(UIGraphicsGetCurrentContext(), path_, evenOdd_);
}
