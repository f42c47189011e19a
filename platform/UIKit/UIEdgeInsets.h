#pragma once

#include <iosfwd>

#include "CoreGraphics/CGGeometry.h"

struct UIEdgeInsets {
  CGFloat top = 0;
  CGFloat left = 0;
  CGFloat bottom = 0;
  CGFloat right = 0;
  bool operator==(const UIEdgeInsets&) const = default;
};

constexpr UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) {
  return {top, left, bottom, right};
}

inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

constexpr bool UIEdgeInsetsEqualToEdgeInsets(UIEdgeInsets a, UIEdgeInsets b) {
  return a == b;
}

// The rectangle with each edge moved inwards by its inset. Like the platform, it does not
// standardize or nullify the result when the insets exceed the size.
constexpr CGRect UIEdgeInsetsInsetRect(CGRect rect, UIEdgeInsets insets) {
  rect.origin.x += insets.left;
  rect.origin.y += insets.top;
  rect.size.width -= insets.left + insets.right;
  rect.size.height -= insets.top + insets.bottom;
  return rect;
}

std::ostream& operator<<(std::ostream& out, const UIEdgeInsets& insets);
