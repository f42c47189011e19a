#pragma once
// Points, sizes and rectangles with the platform's rules for null and negative-size rectangles.
// A rectangle with a negative width or height describes the same area as its standardized form;
// every function that measures or combines rectangles standardizes its arguments first.

#include <algorithm>
#include <iosfwd>
#include <limits>

using CGFloat = double;

struct CGPoint {
  CGFloat x = 0;
  CGFloat y = 0;
  bool operator==(const CGPoint&) const = default;
};

struct CGSize {
  CGFloat width = 0;
  CGFloat height = 0;
  bool operator==(const CGSize&) const = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
  // Area equality, as CGRectEqualToRect: a rectangle equals its standardized form.
  constexpr bool operator==(const CGRect& other) const;
};

constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) {
  return {x, y};
}
constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) {
  return {width, height};
}
constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return {{x, y}, {width, height}};
}

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
// "No rectangle": what an intersection of disjoint rectangles gives. Its origin is at infinity.
inline constexpr CGRect CGRectNull{
    {std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()}, {0, 0}};

constexpr bool CGRectIsNull(CGRect rect) {
  return rect.origin.x == CGRectNull.origin.x || rect.origin.y == CGRectNull.origin.y;
}

// The same area with a non-negative width and height. The null rectangle stays null.
constexpr CGRect CGRectStandardize(CGRect rect) {
  if (CGRectIsNull(rect)) return CGRectNull;
  if (rect.size.width < 0) {
    rect.origin.x += rect.size.width;
    rect.size.width = -rect.size.width;
  }
  if (rect.size.height < 0) {
    rect.origin.y += rect.size.height;
    rect.size.height = -rect.size.height;
  }
  return rect;
}

// True for the null rectangle and for a rectangle without width or without height.
constexpr bool CGRectIsEmpty(CGRect rect) {
  return CGRectIsNull(rect) || rect.size.width == 0 || rect.size.height == 0;
}

// Of the null rectangle, the minimum, middle and maximum are infinite and the width and height 0.
constexpr CGFloat CGRectGetMinX(CGRect rect) {
  return CGRectStandardize(rect).origin.x;
}
constexpr CGFloat CGRectGetMinY(CGRect rect) {
  return CGRectStandardize(rect).origin.y;
}
constexpr CGFloat CGRectGetWidth(CGRect rect) {
  return CGRectStandardize(rect).size.width;
}
constexpr CGFloat CGRectGetHeight(CGRect rect) {
  return CGRectStandardize(rect).size.height;
}
constexpr CGFloat CGRectGetMaxX(CGRect rect) {
  const CGRect r = CGRectStandardize(rect);
  return r.origin.x + r.size.width;
}
constexpr CGFloat CGRectGetMaxY(CGRect rect) {
  const CGRect r = CGRectStandardize(rect);
  return r.origin.y + r.size.height;
}
constexpr CGFloat CGRectGetMidX(CGRect rect) {
  const CGRect r = CGRectStandardize(rect);
  return r.origin.x + r.size.width / 2;
}
constexpr CGFloat CGRectGetMidY(CGRect rect) {
  const CGRect r = CGRectStandardize(rect);
  return r.origin.y + r.size.height / 2;
}

// Two null rectangles are equal; a null one equals no other. Otherwise the standardized forms
// are compared.
constexpr bool CGRectEqualToRect(CGRect a, CGRect b) {
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
  const CGRect sa = CGRectStandardize(a);
  const CGRect sb = CGRectStandardize(b);
  return sa.origin == sb.origin && sa.size == sb.size;
}

constexpr bool CGRect::operator==(const CGRect& other) const {
  return CGRectEqualToRect(*this, other);
}

// The common area. A null argument, or rectangles that do not meet, give CGRectNull; rectangles
// that only touch give a rectangle of zero width or height along the shared edge.
constexpr CGRect CGRectIntersection(CGRect a, CGRect b) {
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
  const CGRect sa = CGRectStandardize(a);
  const CGRect sb = CGRectStandardize(b);
  const CGFloat minX = std::max(CGRectGetMinX(sa), CGRectGetMinX(sb));
  const CGFloat maxX = std::min(CGRectGetMaxX(sa), CGRectGetMaxX(sb));
  const CGFloat minY = std::max(CGRectGetMinY(sa), CGRectGetMinY(sb));
  const CGFloat maxY = std::min(CGRectGetMaxY(sa), CGRectGetMaxY(sb));
  if (maxX < minX || maxY < minY) return CGRectNull;
  return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

// Moves each edge inwards by dx and dy (outwards for negative values). An inset that leaves a
// negative width or height, or a null argument, gives CGRectNull.
constexpr CGRect CGRectInset(CGRect rect, CGFloat dx, CGFloat dy) {
  if (CGRectIsNull(rect)) return CGRectNull;
  CGRect r = CGRectStandardize(rect);
  r.origin.x += dx;
  r.origin.y += dy;
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  if (r.size.width < 0 || r.size.height < 0) return CGRectNull;
  return r;
}

// The standardized rectangle moved by (dx, dy); the null rectangle stays null.
constexpr CGRect CGRectOffset(CGRect rect, CGFloat dx, CGFloat dy) {
  if (CGRectIsNull(rect)) return CGRectNull;
  CGRect r = CGRectStandardize(rect);
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}

// Minimum edges belong to the rectangle, maximum edges do not, so an empty rectangle contains
// no point.
constexpr bool CGRectContainsPoint(CGRect rect, CGPoint point) {
  if (CGRectIsNull(rect)) return false;
  const CGRect r = CGRectStandardize(rect);
  return point.x >= CGRectGetMinX(r) && point.x < CGRectGetMaxX(r) && point.y >= CGRectGetMinY(r) &&
         point.y < CGRectGetMaxY(r);
}

// Readable forms for diagnostics and test failures.
std::ostream& operator<<(std::ostream& out, const CGPoint& point);
std::ostream& operator<<(std::ostream& out, const CGSize& size);
std::ostream& operator<<(std::ostream& out, const CGRect& rect);
