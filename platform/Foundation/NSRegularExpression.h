#pragma once
// Regular expressions in ICU's syntax, as the platform's are. Patterns compile once and may then
// be matched from any thread; positions and lengths are UTF-16 code units of the searched text.

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSError.h"
#include "Foundation/NSObject.h"
#include "Foundation/NSRange.h"

using NSRegularExpressionOptions = unsigned;
inline constexpr NSRegularExpressionOptions NSRegularExpressionCaseInsensitive = 1u << 0;

using NSMatchingOptions = unsigned;

struct NSTextCheckingResult {
  NSRange range;
};

class NSRegularExpression : public NSObject {
 public:
  // Null when the pattern does not compile; then *error (if given) says why.
  static std::shared_ptr<NSRegularExpression> regularExpressionWithPattern(
      const std::string& pattern, NSRegularExpressionOptions options, NSError* error = nullptr);
  ~NSRegularExpression() override;

  const std::string& pattern() const { return pattern_; }

  // The first match that lies wholly inside range of the UTF-8 text; nothing when there is
  // none or the range reaches past the text's end.
  std::optional<NSTextCheckingResult> firstMatchInString(const std::string& string,
                                                         NSMatchingOptions options,
                                                         NSRange range) const;

 private:
  struct Compiled;
  NSRegularExpression(std::string pattern, std::unique_ptr<Compiled> compiled);

  std::string pattern_;
  std::unique_ptr<Compiled> compiled_;
};

// The length of UTF-8 text in UTF-16 code units, the measure ranges use.
NSUInteger NSStringUTF16Length(const std::string& utf8);
