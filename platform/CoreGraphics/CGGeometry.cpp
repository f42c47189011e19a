/*
 * Prints points, sizes and rectangles as short text; a rectangle keeps its stored origin and size,
 * without standardizing, and a null one prints as CGRectNull.
 */
#include "CoreGraphics/CGGeometry.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, const CGPoint& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

std::ostream& operator<<(std::ostream& out, const CGSize& size) {
  return out << "(" << size.width << " x " << size.height << ")";
}

std::ostream& operator<<(std::ostream& out, const CGRect& rect) {
  if (CGRectIsNull(rect)) return out << "CGRectNull";
  return out << "{" << rect.origin << ", " << rect.size << "}";
}
