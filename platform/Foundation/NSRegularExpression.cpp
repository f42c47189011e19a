/*
 * Compiles ICU patterns once and searches UTF-8 text with them. The factory stores the compiled
 * pattern behind a private struct, which keeps ICU's types out of the class's public face. Each
 * search converts the text to UTF-16, checks the range against its length and runs a matcher of
 * its own. A failed compile gives null and a failed search gives nothing, so only compiling
 * reports a reason.
 */
#include "Foundation/NSRegularExpression.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

struct NSRegularExpression::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

NSRegularExpression::NSRegularExpression(std::string pattern, std::unique_ptr<Compiled> compiled)
    : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

// Defaulted here, where Compiled is a complete type, because unique_ptr needs that to delete it.
NSRegularExpression::~NSRegularExpression() = default;

std::shared_ptr<NSRegularExpression> NSRegularExpression::regularExpressionWithPattern(
    const std::string& pattern, NSRegularExpressionOptions options, NSError* error) {
  uint32_t flags = 0;
  if (options & NSRegularExpressionCaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), flags, parseError, status));
  if (U_FAILURE(status) || !compiled) {
    // 2048 is the platform's code for a pattern that does not compile.
    if (error)
      *error = NSError::errorWithDomain(NSCocoaErrorDomain, 2048,
                                        std::string("The pattern is not a valid regular "
                                                    "expression: ") +
                                            u_errorName(status));
    return nullptr;
  }
  auto holder = std::make_unique<Compiled>();
  holder->pattern = std::move(compiled);
  // make_shared cannot reach the private constructor, hence the plain new.
  return std::shared_ptr<NSRegularExpression>(new NSRegularExpression(pattern, std::move(holder)));
}

std::optional<NSTextCheckingResult> NSRegularExpression::firstMatchInString(
    const std::string& string, NSMatchingOptions, NSRange range) const {
  // The matcher refers to this string without copying it, so it must outlive the search.
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(string);
  const auto length = static_cast<NSUInteger>(text.length());
  // The first test keeps the subtraction from wrapping below zero. With 10 units and location 4, a
  // range length up to 6 passes.
  if (range.location > length || range.length > length - range.location) return std::nullopt;

  UErrorCode status = U_ZERO_ERROR;
  // A matcher per call: the compiled pattern is shared between threads, a matcher is not.
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(text, status));
  if (U_FAILURE(status)) return std::nullopt;
  // The region's end is exclusive: location 4 with length 6 searches units 4 to 9.
  matcher->region(static_cast<int64_t>(range.location),
                  static_cast<int64_t>(range.location + range.length), status);
  if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  const int32_t start = matcher->start(status);
  const int32_t end = matcher->end(status);
  if (U_FAILURE(status)) return std::nullopt;
  return NSTextCheckingResult{
      NSMakeRange(static_cast<NSUInteger>(start), static_cast<NSUInteger>(end - start))};
}

NSUInteger NSStringUTF16Length(const std::string& utf8) {
  return static_cast<NSUInteger>(icu::UnicodeString::fromUTF8(utf8).length());
}
