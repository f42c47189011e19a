/*
 * Keeps text as valid UTF-8 together with its UTF-16 length and its attribute runs. Construction
 * repairs the text, counts it, then fits the runs to that count, and nothing changes afterwards.
 * The runs are therefore sorted, non-empty and without gaps, which lookup relies on.
 */
#include "UIKit/NSAttributedString.h"

#include <glib.h>

#include <algorithm>

#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"

namespace {

// The walks below use GLib's unchecked character functions, which could step past the end on
// malformed bytes. The repaired copy belongs to the caller, so it is freed once copied.
std::string validUtf8(std::string text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

// Characters above U+FFFF take two units: a letter "a" and an emoji make 3 units from 5 bytes.
size_t utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (const char* p = utf8.data(); p < utf8.data() + utf8.size(); p = g_utf8_next_char(p)) {
    units += g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
  }
  return units;
}

}  // namespace

// length_ measures the repaired text, so string_ must stay declared before it. Empty text gets no
// run.
NSAttributedString::NSAttributedString(std::string string, NSAttributedStringAttributes attributes)
    : string_(validUtf8(std::move(string))), length_(utf16Length(string_)) {
  if (length_ > 0) runs_.push_back({{0, length_}, std::move(attributes)});
}

std::shared_ptr<NSAttributedString> NSAttributedString::initWithString(
    std::string string, NSAttributedStringAttributes attributes) {
  return std::make_shared<NSAttributedString>(std::move(string), std::move(attributes));
}

NSAttributedString::NSAttributedString(std::string string, std::vector<Run> runs)
    : string_(validUtf8(std::move(string))), length_(utf16Length(string_)) {
  normalize(std::move(runs));
}

// Here at marks the first unit not yet covered. With length 10, runs {2,3} and {4,4} become a bare
// {0,2}, then {2,3}, the second cut to {5,3}, and a bare {8,2}. The stable sort lets the run given
// first win when starts are equal.
void NSAttributedString::normalize(std::vector<Run> runs) {
  std::stable_sort(runs.begin(), runs.end(),
                   [](const Run& a, const Run& b) { return a.range.location < b.range.location; });
  size_t at = 0;
  for (auto& run : runs) {
    size_t start = std::max(run.range.location, at);
    // Capping the run's length before the addition keeps a very large one from overflowing the
    // sum.
    const size_t end = std::min(length_, run.range.location + std::min(run.range.length, length_));
    if (start >= end) continue;
    if (start > at) runs_.push_back({{at, start - at}, {}});
    runs_.push_back({{start, end - start}, std::move(run.attributes)});
    at = end;
  }
  if (at < length_) runs_.push_back({{at, length_ - at}, {}});
}

NSAttributedStringAttributes NSAttributedString::attributesAtIndex(size_t index,
                                                                   NSRange* effectiveRange) const {
  for (const auto& run : runs_) {
    if (index >= run.range.location && index < run.range.location + run.range.length) {
      if (effectiveRange) *effectiveRange = run.range;
      return run.attributes;
    }
  }
  // As the runs leave no gap, getting here means index is at or past the end.
  if (effectiveRange) *effectiveRange = {length_, 0};
  return {};
}

std::shared_ptr<NSObject> NSAttributedString::attributeAtIndex(const NSAttributedStringKey& name,
                                                               size_t index,
                                                               NSRange* effectiveRange) const {
  const auto attributes = attributesAtIndex(index, effectiveRange);
  auto it = attributes.find(name);
  return it == attributes.end() ? nullptr : it->second;
}

std::shared_ptr<UIFont> NSAttributedString::fontAtIndex(size_t index) const {
  return std::dynamic_pointer_cast<UIFont>(attributeAtIndex(NSFontAttributeName, index));
}

std::shared_ptr<UIColor> NSAttributedString::foregroundColorAtIndex(size_t index) const {
  return std::dynamic_pointer_cast<UIColor>(
      attributeAtIndex(NSForegroundColorAttributeName, index));
}

// Runs are compared pairwise, so the same styling split differently counts as unequal. Values
// match when they are the same object, equal fonts or equal colours.
bool NSAttributedString::isEqualToAttributedString(const NSAttributedString& other) const {
  if (string_ != other.string_ || runs_.size() != other.runs_.size()) return false;
  for (size_t i = 0; i < runs_.size(); ++i) {
    const Run& a = runs_[i];
    const Run& b = other.runs_[i];
    if (!(a.range == b.range) || a.attributes.size() != b.attributes.size()) return false;
    // The sizes are equal, so finding each key of a in b is enough.
    for (const auto& [key, value] : a.attributes) {
      auto it = b.attributes.find(key);
      if (it == b.attributes.end()) return false;
      if (value == it->second) continue;
      auto fa = std::dynamic_pointer_cast<UIFont>(value);
      auto fb = std::dynamic_pointer_cast<UIFont>(it->second);
      if (fa && fb && fa->isEqual(*fb)) continue;
      auto ca = std::dynamic_pointer_cast<UIColor>(value);
      auto cb = std::dynamic_pointer_cast<UIColor>(it->second);
      if (ca && cb && ca->isEqual(*cb)) continue;
      return false;
    }
  }
  return true;
}

// An index inside a surrogate pair moves past the whole character: for a lone emoji, index 1 gives
// byte 4.
size_t NSAttributedString::utf8OffsetOfIndex(size_t index) const {
  size_t units = 0;
  const char* p = string_.data();
  const char* end = string_.data() + string_.size();
  while (p < end && units < index) {
    units += g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
    p = g_utf8_next_char(p);
  }
  return static_cast<size_t>(p - string_.data());
}
