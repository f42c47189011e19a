/*
 * Works out the keyboard panel's height and paints the panel as two plain fills.
 */
#include "UIKit/UIKeyboard.h"

#include <algorithm>

#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"

CGFloat UIKeyboard::heightForScreen(CGSize screen, CGFloat bottomSafeArea) {
  // A bottom inset of 34 gives 336 points; on a screen 400 high that is limited to 200.
  const CGFloat height = bottomSafeArea > 0 ? 302 + bottomSafeArea : 260;
  return std::min(height, screen.height / 2);
}

void UIKeyboard::drawRect(CGRect rect) {
  (void)rect;
  CGContextRef c = UIGraphicsGetCurrentContext();
  if (!c) return;
  const CGRect area = bounds();
  // The platform's light keyboard grey, with a hairline above it.
  CGContextSetRGBFillColor(c, 209 / 255.0, 212 / 255.0, 217 / 255.0, 1);
  CGContextFillRect(c, area);
  CGContextSetRGBFillColor(c, 0.7, 0.7, 0.72, 1);
  // Drawn after the grey, which would otherwise cover it.
  CGContextFillRect(c, CGRectMake(area.origin.x, area.origin.y, area.size.width, 0.5));
}
