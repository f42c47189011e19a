#pragma once
// Ranges of text, counted in UTF-16 code units as the platform's strings are.

#include <cstddef>
#include <limits>

using NSUInteger = std::size_t;
inline constexpr NSUInteger NSNotFound = static_cast<NSUInteger>(std::numeric_limits<long>::max());

struct NSRange {
  NSUInteger location = 0;
  NSUInteger length = 0;
  bool operator==(const NSRange&) const = default;
};

inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) {
  return NSRange{location, length};
}
