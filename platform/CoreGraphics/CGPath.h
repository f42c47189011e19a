#pragma once
// A path of lines and cubic curves in user space, kept as a list of elements so that any
// context can replay it. Immutable paths are shared; building one is the owner's business.

#include <vector>

#include "CoreGraphics/CGGeometry.h"

enum class CGPathElementType { moveToPoint, addLineToPoint, addCurveToPoint, closeSubpath };

struct CGPathElement {
  CGPathElementType type;
  CGPoint points[3];  // the point, or for curves the two control points then the end point
};

class CGPath {
 public:
  void moveToPoint(CGPoint point);
  // A line or curve without a current point starts a subpath at its first point, as the platform.
  void addLineToPoint(CGPoint point);
  void addCurveToPoint(CGPoint control1, CGPoint control2, CGPoint end);
  void closeSubpath();
  void addRect(CGRect rect);
  // Corner radii are limited to half the shorter side; a radius of 0 or less gives a rectangle.
  void addRoundedRect(CGRect rect, CGFloat cornerRadius);
  // A circular arc approximated by cubic curves; angles in radians, clockwise on the screen
  // when clockwise is true (y grows downwards).
  void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);

  bool isEmpty() const { return elements_.empty(); }
  const std::vector<CGPathElement>& elements() const { return elements_; }
  // The smallest rectangle holding every point, control points included; CGRectNull when empty.
  CGRect boundingBox() const;

 private:
  std::vector<CGPathElement> elements_;
  bool hasCurrentPoint_ = false;
};
