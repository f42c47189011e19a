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

// The whole text is the URL: what the platform's parser refuses (a NUL anywhere, a blank or a
// control, a bad percent escape, an unescaped non-ASCII character) gives none.
TEST(NSURL, TextThatIsNoURLAsAWholeGivesNone) {
  const std::string refused[] = {
      std::string("https://orvanta.example\0.evil/", 30),
      std::string("https://orvanta.example/\0", 25),
      "https://exa mple.com/",
      "https://example.com/a b",
      "https://example.com/\n",
      "https://example.com/%zz",
      "https://example.com/%4",
      "https://example.com/{x}",
      "https://\xE4\xBE\x8B.example/",
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(NSURL::URLWithString(text), nullptr);
  }
  const auto escaped = NSURL::URLWithString("https://example.com/a%20b?q=%E4%BE%8B#top");
  ASSERT_NE(escaped, nullptr);
  EXPECT_EQ(escaped->host(), "example.com");
  EXPECT_EQ(escaped->path(), "/a b");
}

}  // namespace
