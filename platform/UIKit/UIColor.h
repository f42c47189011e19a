#pragma once
// A colour as red, green, blue and alpha components in 0...1 (sRGB). Colours are immutable and
// may be shared between threads; each factory call makes a new object.

#include <memory>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"

class UIColor : public NSObject {
 public:
  UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);

  // Components are kept as given (the platform allows extended values); drawing limits them to
  // 0...1. A component that is not a number becomes 0.
  static std::shared_ptr<UIColor> colorWithRed(CGFloat red, CGFloat green, CGFloat blue,
                                               CGFloat alpha);
  static std::shared_ptr<UIColor> colorWithWhite(CGFloat white, CGFloat alpha);
  static std::shared_ptr<UIColor> whiteColor();
  static std::shared_ptr<UIColor> blackColor();
  static std::shared_ptr<UIColor> clearColor();
  static std::shared_ptr<UIColor> grayColor();
  static std::shared_ptr<UIColor> redColor();
  // The system tint: the colour of system buttons and links unless a view sets another.
  static std::shared_ptr<UIColor> systemBlueColor();

  // The same colour with another alpha.
  std::shared_ptr<UIColor> colorWithAlphaComponent(CGFloat alpha) const;

  CGFloat red() const { return red_; }
  CGFloat green() const { return green_; }
  CGFloat blue() const { return blue_; }
  CGFloat alpha() const { return alpha_; }
  // getRed:green:blue:alpha:; any pointer may be null. Always succeeds for these colours.
  bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
  // Same components.
  bool isEqual(const UIColor& other) const;

  // Makes this the fill (or stroke) colour of the current drawing context; nothing without one.
  void setFill() const;
  void setStroke() const;
  void set() const;

 private:
  CGFloat red_, green_, blue_, alpha_;
};
