#pragma once
// System fonts by size and weight. The system face here is Noto Sans, for Latin, Greek and
// Cyrillic; what it lacks comes, character by character, from Noto Sans CJK (Chinese and
// Japanese) and then Noto Color Emoji, as the platform falls back from its own system face. The
// weight picks the nearest installed face. Fonts are immutable and may be shared between threads.

#include <memory>
#include <string>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"

// A font weight on the platform's scale, from -1 (lightest) to 1 (heaviest).
using UIFontWeight = CGFloat;
inline constexpr UIFontWeight UIFontWeightUltraLight = -0.8;
inline constexpr UIFontWeight UIFontWeightThin = -0.6;
inline constexpr UIFontWeight UIFontWeightLight = -0.4;
inline constexpr UIFontWeight UIFontWeightRegular = 0;
inline constexpr UIFontWeight UIFontWeightMedium = 0.23;
inline constexpr UIFontWeight UIFontWeightSemibold = 0.3;
inline constexpr UIFontWeight UIFontWeightBold = 0.4;
inline constexpr UIFontWeight UIFontWeightHeavy = 0.56;
inline constexpr UIFontWeight UIFontWeightBlack = 0.62;

class UIFont : public NSObject {
 public:
  UIFont(CGFloat pointSize, UIFontWeight weight);

  // A size that is not a positive finite number gives the system size, 17 points; a weight
  // outside -1...1 is limited to it, and one that is not a number is regular.
  static std::shared_ptr<UIFont> systemFontOfSize(CGFloat size,
                                                  UIFontWeight weight = UIFontWeightRegular);
  static std::shared_ptr<UIFont> boldSystemFontOfSize(CGFloat size);
  static CGFloat systemFontSize() { return 17; }

  CGFloat pointSize() const { return pointSize_; }
  UIFontWeight weight() const { return weight_; }
  std::string familyName() const;
  // The families text in this font is laid out and drawn with, in the order each character tries
  // them, as the text library reads a family list: measuring and drawing use the same fallback.
  std::string cascadeFamilies() const;
  // The weight on the 100 to 900 scale of font files, as the text library asks for it.
  int numericWeight() const;
  // The same face at another size.
  std::shared_ptr<UIFont> fontWithSize(CGFloat size) const;
  bool isEqual(const UIFont& other) const;

 private:
  CGFloat pointSize_;
  UIFontWeight weight_;
};
