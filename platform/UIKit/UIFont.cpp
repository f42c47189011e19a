#include "UIKit/UIFont.h"

#include <algorithm>
#include <cmath>

// The size check covers NaN and infinities as well as zero and negatives. The weight is tested for
// NaN first because std::clamp cannot order it.
UIFont::UIFont(CGFloat pointSize, UIFontWeight weight)
    : pointSize_(std::isfinite(pointSize) && pointSize > 0 ? pointSize : systemFontSize()),
      weight_(std::isnan(weight) ? UIFontWeightRegular : std::clamp<CGFloat>(weight, -1, 1)) {}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(CGFloat size, UIFontWeight weight) {
  return std::make_shared<UIFont>(size, weight);
}

std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(CGFloat size) {
  return systemFontOfSize(size, UIFontWeightBold);
}

std::string UIFont::familyName() const {
  return "Noto Sans";
}

// Emoji come from the font library's own fallback: named here, the emoji face would also take
// digits and "#", which it holds as keycap bases, and draw them grey and twice as wide.
std::string UIFont::cascadeFamilies() const {
  return familyName() + ",Noto Sans CJK SC";
}

int UIFont::numericWeight() const {
  // Each platform weight maps to its face; weights between them go to the nearer one.
  struct Step {
    UIFontWeight upTo;
    int numeric;
  };
  static constexpr Step steps[] = {
      {(UIFontWeightUltraLight + UIFontWeightThin) / 2, 100},
      {(UIFontWeightThin + UIFontWeightLight) / 2, 200},
      {(UIFontWeightLight + UIFontWeightRegular) / 2, 300},
      {(UIFontWeightRegular + UIFontWeightMedium) / 2, 400},
      {(UIFontWeightMedium + UIFontWeightSemibold) / 2, 500},
      {(UIFontWeightSemibold + UIFontWeightBold) / 2, 600},
      {(UIFontWeightBold + UIFontWeightHeavy) / 2, 700},
      {(UIFontWeightHeavy + UIFontWeightBlack) / 2, 800},
  };
  // Compared strictly in ascending order, so the first match wins and an exact midpoint goes to
  // the heavier face. A weight of 0.25 is not below 0.115 but is below 0.265, giving 500.
  for (const Step& s : steps)
    if (weight_ < s.upTo) return s.numeric;
  return 900;
}

std::shared_ptr<UIFont> UIFont::fontWithSize(CGFloat size) const {
  return systemFontOfSize(size, weight_);
}

bool UIFont::isEqual(const UIFont& other) const {
  return pointSize_ == other.pointSize_ && weight_ == other.weight_;
}
