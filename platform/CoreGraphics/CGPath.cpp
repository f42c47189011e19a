/*
 * Builds a path as a flat list of move, line, curve and close elements, and measures it.
 * Rectangles, rounded rectangles and arcs are broken down into these four kinds, so whoever
 * replays a path needs to handle no others. Elements keep the order of the calls, and
 * hasCurrentPoint_ decides whether a line or curve must first start a subpath.
 */
#include "CoreGraphics/CGPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void CGPath::moveToPoint(CGPoint point) {
  elements_.push_back({CGPathElementType::moveToPoint, {point, {}, {}}});
  hasCurrentPoint_ = true;
}

void CGPath::addLineToPoint(CGPoint point) {
  if (!hasCurrentPoint_) return moveToPoint(point);
  elements_.push_back({CGPathElementType::addLineToPoint, {point, {}, {}}});
}

void CGPath::addCurveToPoint(CGPoint control1, CGPoint control2, CGPoint end) {
  if (!hasCurrentPoint_) moveToPoint(control1);
  elements_.push_back({CGPathElementType::addCurveToPoint, {control1, control2, end}});
}

void CGPath::closeSubpath() {
  if (!hasCurrentPoint_) return;
  // The current point flag stays set, so a line added next gets no move element of its own.
  elements_.push_back({CGPathElementType::closeSubpath, {}});
}

void CGPath::addRect(CGRect rect) {
  if (CGRectIsNull(rect)) return;
  const CGRect r = CGRectStandardize(rect);
  moveToPoint(r.origin);
  addLineToPoint({CGRectGetMaxX(r), r.origin.y});
  addLineToPoint({CGRectGetMaxX(r), CGRectGetMaxY(r)});
  addLineToPoint({r.origin.x, CGRectGetMaxY(r)});
  closeSubpath();
}

void CGPath::addRoundedRect(CGRect rect, CGFloat cornerRadius) {
  if (CGRectIsNull(rect)) return;
  const CGRect r = CGRectStandardize(rect);
  // A radius of 30 in a 100 × 40 rectangle becomes min(30, 50, 20) = 20. A rectangle without width
  // or height gets 0 and is added as a plain one.
  const CGFloat radius = std::isfinite(cornerRadius)
                             ? std::min({cornerRadius, r.size.width / 2, r.size.height / 2})
                             : 0;
  if (!(radius > 0)) return addRect(r);
  constexpr CGFloat pi = std::numbers::pi;
  const CGFloat minX = r.origin.x, minY = r.origin.y;
  const CGFloat maxX = CGRectGetMaxX(r), maxY = CGRectGetMaxY(r);
  moveToPoint({minX + radius, minY});
  // Each arc first draws a line to its own start, which supplies the straight edge leading to that
  // corner.
  addArc({maxX - radius, minY + radius}, radius, -pi / 2, 0, true);
  addArc({maxX - radius, maxY - radius}, radius, 0, pi / 2, true);
  addArc({minX + radius, maxY - radius}, radius, pi / 2, pi, true);
  addArc({minX + radius, minY + radius}, radius, pi, 3 * pi / 2, true);
  closeSubpath();
}

void CGPath::addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                    bool clockwise) {
  // An infinite sweep would never leave the loops below, since adding a turn does not change it.
  if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return;
  constexpr CGFloat twoPi = 2 * std::numbers::pi;
  // Whole turns are added until the sign fits the direction: clockwise from 3π/2 to 0 starts as
  // -3π/2 and becomes π/2.
  CGFloat sweep = endAngle - startAngle;
  if (clockwise) {
    while (sweep < 0) sweep += twoPi;
  } else {
    while (sweep > 0) sweep -= twoPi;
  }
  sweep = std::clamp(sweep, -twoPi, twoPi);
  const CGPoint start{center.x + radius * std::cos(startAngle),
                      center.y + radius * std::sin(startAngle)};
  if (hasCurrentPoint_) {
    addLineToPoint(start);
  } else {
    moveToPoint(start);
  }
  // Quarter turns or less keep the cubic approximation within a fraction of a pixel.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (twoPi / 4) - 1e-9)));
  // The small amount subtracted above keeps rounding error from adding a curve to an exact quarter
  // turn.
  const CGFloat step = sweep / pieces;
  // Length of the control handles relative to the radius, about 0.552 for a quarter turn. A
  // negative step makes it negative, which turns the handles for the other direction.
  const CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
  CGFloat angle = startAngle;
  for (int i = 0; i < pieces; ++i) {
    const CGFloat next = angle + step;
    const CGFloat c0 = std::cos(angle), s0 = std::sin(angle);
    const CGFloat c1 = std::cos(next), s1 = std::sin(next);
    addCurveToPoint({center.x + radius * (c0 - k * s0), center.y + radius * (s0 + k * c0)},
                    {center.x + radius * (c1 + k * s1), center.y + radius * (s1 - k * c1)},
                    {center.x + radius * c1, center.y + radius * s1});
    angle = next;
  }
}

CGRect CGPath::boundingBox() const {
  bool any = false;
  CGFloat minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (const auto& e : elements_) {
    // Unused slots in points hold zeros, and counting them would stretch the box to the origin.
    const int count = e.type == CGPathElementType::addCurveToPoint ? 3
                      : e.type == CGPathElementType::closeSubpath  ? 0
                                                                   : 1;
    for (int i = 0; i < count; ++i) {
      const CGPoint p = e.points[i];
      // The first point seeds all four limits, so a path far from the origin does not include it.
      if (!any) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        any = true;
      }
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  return any ? CGRectMake(minX, minY, maxX - minX, maxY - minY) : CGRectNull;
}
