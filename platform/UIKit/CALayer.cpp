/*
 * Both setters keep lengths finite and non-negative; NaN fails isfinite and becomes 0.
 */
#include "UIKit/CALayer.h"

#include <cmath>

void CALayer::setCornerRadius(CGFloat radius) {
  cornerRadius_ = std::isfinite(radius) && radius > 0 ? radius : 0;
}

void CALayer::setBorderWidth(CGFloat width) {
  borderWidth_ = std::isfinite(width) && width > 0 ? width : 0;
}
