/*
 * Parses URL strings and checks the parts read back from them, with null for text that is not a
 * URL.
 */
#include <gtest/gtest.h>

#include "Foundation/NSURL.h"

namespace {

TEST(NSURL, KeepsTheSchemeAsWrittenAndSplitsTheAuthority) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* host;
    std::optional<std::string> user, password;
  };
  const Case cases[] = {
      {"https://example.com/a", "https", "example.com", std::nullopt, std::nullopt},
      {"HTTPS://example.com/a", "HTTPS", "example.com", std::nullopt, std::nullopt},
      {"https://me@example.com", "https", "example.com", "me", std::nullopt},
      {"https://me:pw@example.com", "https", "example.com", "me", "pw"},
      {"https:///path", "https", "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = NSURL::URLWithString(c.text);
    // A null URL ends the test here, before its parts are read.
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->user(), c.user);
    EXPECT_EQ(url->password(), c.password);
  }
  EXPECT_EQ(NSURL::URLWithString("no scheme here"), nullptr);
  EXPECT_EQ(NSURL::URLWithString(""), nullptr);
  // File URLs are told apart whatever the scheme's case.
  EXPECT_TRUE(NSURL::URLWithString("FILE:///tmp/x")->isFileURL());
}

}  // namespace
