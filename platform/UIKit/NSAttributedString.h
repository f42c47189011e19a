#pragma once
// Text with attributes over ranges of it. The attributes UIKit draws are the font and the
// foreground colour; others are carried along untouched. Ranges count UTF-16 code units, as the
// platform does. Immutable, so it may be shared between threads.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSObject.h"
#include "Foundation/NSRange.h"

class UIColor;
class UIFont;

using NSAttributedStringKey = std::string;
using NSAttributedStringAttributes = std::map<NSAttributedStringKey, std::shared_ptr<NSObject>>;

// A UIFont.
inline const NSAttributedStringKey NSFontAttributeName = "NSFont";
// A UIColor.
inline const NSAttributedStringKey NSForegroundColorAttributeName = "NSColor";


class NSAttributedString : public NSObject {
 public:
  struct Run {
    NSRange range;
    NSAttributedStringAttributes attributes;
  };

  // initWithString:attributes:, the attributes over the whole text. Text that is not valid UTF-8
  // has its bad bytes replaced by U+FFFD.
  explicit NSAttributedString(std::string string, NSAttributedStringAttributes attributes = {});
  static std::shared_ptr<NSAttributedString> initWithString(
      std::string string, NSAttributedStringAttributes attributes = {});
  // Runs of attributes that together cover the text; gaps get no attributes. Runs outside the
  // text, or overlapping earlier ones, are cut to fit.
  NSAttributedString(std::string string, std::vector<Run> runs);

  // UTF-8.
  const std::string& string() const { return string_; }
  // In UTF-16 code units.
  size_t length() const { return length_; }
  // The attributes at a position and, when asked, the run's range. Past the end: none, and the
  // range is {length, 0}.
  NSAttributedStringAttributes attributesAtIndex(size_t index,
                                                 NSRange* effectiveRange = nullptr) const;
  std::shared_ptr<NSObject> attributeAtIndex(const NSAttributedStringKey& name, size_t index,
                                             NSRange* effectiveRange = nullptr) const;
  // The runs in order, covering the whole text without gaps.
  const std::vector<Run>& runs() const { return runs_; }

  // The typed attributes, or null when absent or of another type.
  std::shared_ptr<UIFont> fontAtIndex(size_t index) const;
  std::shared_ptr<UIColor> foregroundColorAtIndex(size_t index) const;

  bool isEqualToAttributedString(const NSAttributedString& other) const;

  // The byte offset in string() of a UTF-16 position (the end when past it).
  size_t utf8OffsetOfIndex(size_t index) const;

 private:
  void normalize(std::vector<Run> runs);

  std::string string_;
  size_t length_ = 0;
  std::vector<Run> runs_;
};
