/*
 * Holds four colour components, fixed at construction, and passes them to the current drawing
 * context when the colour is set. The named colours come from the two component factories, and a
 * new alpha makes a new object, so a shared colour cannot change under another holder.
 */
#include "UIKit/UIColor.h"

#include <cmath>

#include "UIKit/UIGraphics.h"

namespace {

// NaN is unequal even to itself, so a colour that kept one would not be equal to itself in
// isEqual. Other values pass unchanged: 1.2 stays 1.2.
CGFloat component(CGFloat v) {
  return std::isnan(v) ? 0 : v;
}

}  // namespace

UIColor::UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
    : red_(component(red)),
      green_(component(green)),
      blue_(component(blue)),
      alpha_(component(alpha)) {}

std::shared_ptr<UIColor> UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue,
                                               CGFloat alpha) {
  return std::make_shared<UIColor>(red, green, blue, alpha);
}

std::shared_ptr<UIColor> UIColor::colorWithWhite(CGFloat white, CGFloat alpha) {
  return std::make_shared<UIColor>(white, white, white, alpha);
}

std::shared_ptr<UIColor> UIColor::whiteColor() {
  return colorWithWhite(1, 1);
}

std::shared_ptr<UIColor> UIColor::blackColor() {
  return colorWithWhite(0, 1);
}

std::shared_ptr<UIColor> UIColor::clearColor() {
  // This is black with no alpha, so colorWithAlphaComponent(1) on it gives opaque black.
  return colorWithWhite(0, 0);
}

std::shared_ptr<UIColor> UIColor::grayColor() {
  return colorWithWhite(0.5, 1);
}

std::shared_ptr<UIColor> UIColor::redColor() {
  return colorWithRed(1, 0, 0, 1);
}

std::shared_ptr<UIColor> UIColor::systemBlueColor() {
  return colorWithRed(0, 122.0 / 255, 1, 1);
}

std::shared_ptr<UIColor> UIColor::colorWithAlphaComponent(CGFloat alpha) const {
  return colorWithRed(red_, green_, blue_, alpha);
}

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
  if (red) *red = red_;
  if (green) *green = green_;
  if (blue) *blue = blue_;
  if (alpha) *alpha = alpha_;
  return true;
}

bool UIColor::isEqual(const UIColor& other) const {
  // The comparison is exact, with no tolerance: 0.5 and 128.0 / 255 (about 0.502) are different
  // colours.
  return red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_ &&
         alpha_ == other.alpha_;
}

void UIColor::setFill() const {
  CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), red_, green_, blue_, alpha_);
}

void UIColor::setStroke() const {
  CGContextSetRGBStrokeColor(UIGraphicsGetCurrentContext(), red_, green_, blue_, alpha_);
}

void UIColor::set() const {
  setFill();
  setStroke();
}
