#pragma once
// Attributed text laid out and drawn with the text library, in points. Metrics are unhinted, so
// text measured at one scale fits the same box when drawn at another.

#include <memory>

#include "CoreGraphics/CGContext.h"
#include "UIKit/NSAttributedString.h"
#include "UIKit/NSTextAlignment.h"

class UIColor;
class UIFont;

namespace orvanta::text {

struct Style {
  std::shared_ptr<UIFont> font;    // for runs without a font; null is the system font
  std::shared_ptr<UIColor> color;  // for runs without a colour; null is black
  NSTextAlignment alignment = NSTextAlignment::natural;
  int numberOfLines = 1;  // 0 for as many as the text needs; cut text ends in an ellipsis
};

// The size the text takes within the width (unbounded when not positive and finite), rounded
// up to whole points.
CGSize measure(const NSAttributedString& text, const Style& style, CGFloat width);
// Draws the text in the rectangle, centred vertically as labels and button titles are.
void draw(CGContextRef context, const NSAttributedString& text, const Style& style, CGRect rect);

}  // namespace orvanta::text
