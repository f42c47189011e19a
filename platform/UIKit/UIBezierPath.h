#pragma once
// A shape to fill, stroke or clip with in the current drawing context. Paths may be built on any
// thread; filling uses the calling thread's current context.

#include <memory>

#include "CoreGraphics/CGPath.h"
#include "Foundation/NSObject.h"

class UIBezierPath : public NSObject {
 public:
  static std::shared_ptr<UIBezierPath> bezierPath();
  static std::shared_ptr<UIBezierPath> bezierPathWithRect(CGRect rect);
  // The radius is limited to half the shorter side.
  static std::shared_ptr<UIBezierPath> bezierPathWithRoundedRect(CGRect rect, CGFloat cornerRadius);
  static std::shared_ptr<UIBezierPath> bezierPathWithOvalInRect(CGRect rect);

  void moveToPoint(CGPoint point);
  void addLineToPoint(CGPoint point);
  void addCurveToPoint(CGPoint end, CGPoint control1, CGPoint control2);
  void closePath();

  CGFloat lineWidth() const { return lineWidth_; }
  void setLineWidth(CGFloat width);
  bool usesEvenOddFillRule() const { return evenOdd_; }
  void setUsesEvenOddFillRule(bool evenOdd) { evenOdd_ = evenOdd; }
  bool isEmpty() const { return path_.isEmpty(); }
  CGRect bounds() const;
  const ::CGPath& CGPath() const { return path_; }

  // In the current context's fill or stroke colour; nothing without a current context.
  void fill() const;
  void stroke() const;
  // Intersects the current context's clip with the shape.
  void addClip() const;

 private:
  ::CGPath path_;
  CGFloat lineWidth_ = 1;
  bool evenOdd_ = false;
};
