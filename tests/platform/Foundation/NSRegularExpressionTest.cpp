/*
 * Checks that matches are placed in UTF-16 code units although the text is held as bytes, and that
 * a bad pattern gives null and a filled-in error.
 */
#include <gtest/gtest.h>

#include "Foundation/NSRegularExpression.h"

namespace {

TEST(NSRegularExpression, PositionsCountUtf16CodeUnits) {
  auto digits = NSRegularExpression::regularExpressionWithPattern("[0-9]+", 0);
  ASSERT_NE(digits, nullptr);
  struct Case {
    std::string text;
    std::optional<NSRange> match;
  };
  const Case cases[] = {
      {"abc123", NSRange{3, 3}}, {"号码42", NSRange{2, 2}},  // two BMP characters: one unit each
      {"😀7", NSRange{2, 1}},                                 // outside the BMP: a surrogate pair
      {"none", std::nullopt},    {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto found = digits->firstMatchInString(c.text, 0, NSMakeRange(0, NSStringUTF16Length(c.text)));
    // Asserted, so a missing or unexpected match ends the test before either optional is
    // dereferenced.
    ASSERT_EQ(found.has_value(), c.match.has_value());
    if (found) {
      EXPECT_EQ(found->range, *c.match);
    }
  }
  EXPECT_EQ(NSStringUTF16Length("😀号"), 3u);
  // A range inside the text limits the search; one past its end finds nothing.
  EXPECT_EQ(digits->firstMatchInString("1a2", 0, NSMakeRange(1, 2))->range, (NSRange{2, 1}));
  // A range is a start and a length: 1 + 5 = 6 lies past the 2 units, so even the digit at
  // position 1 is not reported.
  EXPECT_FALSE(digits->firstMatchInString("12", 0, NSMakeRange(1, 5)));
}

TEST(NSRegularExpression, ABadPatternIsAnError) {
  NSError error;
  EXPECT_EQ(NSRegularExpression::regularExpressionWithPattern("([0-9]", 0, &error), nullptr);
  EXPECT_EQ(error.domain, NSCocoaErrorDomain);
  EXPECT_EQ(error.code, 2048);
  // Shows that the option takes effect: without it the lower-case pattern would not match.
  auto caseless = NSRegularExpression::regularExpressionWithPattern(
      "^https$", NSRegularExpressionCaseInsensitive);
  EXPECT_TRUE(caseless->firstMatchInString("HTTPS", 0, NSMakeRange(0, 5)));
}

}  // namespace
