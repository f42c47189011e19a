/*
 * Drives UILaunchArguments::parse with whole command lines, program name first, and checks both
 * ways a call can end. A good line yields an object in which an option is either filled in or left
 * empty; a bad one throws UILaunchArguments::Error. Refusals are a table of command lines paired
 * with the start of the expected message, run through one loop, so covering another refusal takes
 * one more row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKit/UILaunchArguments.h"

namespace {

using Arguments = std::vector<std::string>;

TEST(UILaunchArguments, ReadsEveryOptionInBothForms) {
  // Mixes the two spellings, value in the next argument and value after an equals sign, in one
  // call. The URL carries an equals sign of its own, in id=7, and has to come through whole.
  const auto parsed = UILaunchArguments::parse(
      {"Orvanta", "--bundle", "app/main.jsbundle", "--flow=flows/login.json", "--screenshots",
       "/tmp/shots", "--data-dir=/tmp/data", "--screen", "320x568@2", "--open-url",
       "orvanta://profile?id=7", "--timeout=2.5", "--verbose"});
  EXPECT_EQ(parsed.bundle, "app/main.jsbundle");
  EXPECT_EQ(parsed.flow, "flows/login.json");
  EXPECT_EQ(parsed.screenshots, "/tmp/shots");
  EXPECT_EQ(parsed.dataDir, "/tmp/data");
  EXPECT_EQ(parsed.screen, (UILaunchArguments::Screen{320, 568, 2}));
  ASSERT_NE(parsed.openURL, nullptr);
  EXPECT_EQ(parsed.openURL->absoluteString(), "orvanta://profile?id=7");
  EXPECT_EQ(parsed.timeoutSeconds, 2.5);
  EXPECT_TRUE(parsed.verbose);

  // With the program name alone every option stays empty, so the parser supplies no defaults and
  // its callers have to cope with absent values.
  const auto none = UILaunchArguments::parse({"Orvanta"});
  EXPECT_FALSE(none.bundle || none.flow || none.screenshots || none.dataDir || none.screen ||
               none.openURL || none.timeoutSeconds || none.verbose);
  // The scale after the @ is optional. Left out, it stays nullopt and is not filled in as 1.
  EXPECT_EQ(UILaunchArguments::parse({"Orvanta", "--screen", "1024x768"}).screen,
            (UILaunchArguments::Screen{1024, 768, std::nullopt}));
  EXPECT_EQ(UILaunchArguments::parse({"Orvanta", "--timeout", "30"}).timeoutSeconds, 30);
}

TEST(UILaunchArguments, RejectsBadCommandLinesWithOneClearLine) {
  struct Case {
    Arguments arguments;
    // Compared as a prefix, so a row ending in "takes" leaves the rest of the wording free to
    // change.
    std::string message;
  } cases[] = {
      {{"Orvanta", "--bogus"}, "unknown option --bogus"},
      {{"Orvanta", "--token=secret"}, "unknown option --token"},
      {{"Orvanta", "-v"}, "unexpected argument at position 1"},
      {{"Orvanta", "main.jsbundle"}, "unexpected argument at position 1"},
      {{"Orvanta", "--bundle"}, "option --bundle needs a value"},
      {{"Orvanta", "--bundle="}, "option --bundle needs a value"},
      {{"Orvanta", "--flow", "--verbose"}, "option --flow needs a value"},
      {{"Orvanta", "--verbose=yes"}, "option --verbose takes no value"},
      {{"Orvanta", "--verbose", "--verbose"}, "option --verbose is given more than once"},
      {{"Orvanta", "--bundle", "a", "--bundle=b"}, "option --bundle is given more than once"},
      {{"Orvanta", "--screen", "390"}, "option --screen takes"},
      {{"Orvanta", "--screen", "390x"}, "option --screen takes"},
      {{"Orvanta", "--screen", "x844"}, "option --screen takes"},
      {{"Orvanta", "--screen", "0x844"}, "option --screen takes"},
      {{"Orvanta", "--screen", "-390x844"}, "option --screen takes"},
      {{"Orvanta", "--screen", "390.5x844"}, "option --screen takes"},
      {{"Orvanta", "--screen", "390x844@"}, "option --screen takes"},
      {{"Orvanta", "--screen", "390x844@0"}, "option --screen takes"},
      {{"Orvanta", "--screen", "390x844@5"}, "option --screen takes"},
      {{"Orvanta", "--screen", "390x20000"}, "option --screen takes"},
      {{"Orvanta", "--screen", "390x844@3x"}, "option --screen takes"},
      {{"Orvanta", "--open-url", "not a url"}, "option --open-url takes an absolute URL"},
      {{"Orvanta", "--open-url", "/just/a/path"}, "option --open-url takes an absolute URL"},
      {{"Orvanta", "--timeout", "0"}, "option --timeout takes"},
      {{"Orvanta", "--timeout", "-3"}, "option --timeout takes"},
      {{"Orvanta", "--timeout", "soon"}, "option --timeout takes"},
      {{"Orvanta", "--timeout", "5s"}, "option --timeout takes"},
      {{"Orvanta", "--timeout", "inf"}, "option --timeout takes"},
      {{"Orvanta", "--timeout", "nan"}, "option --timeout takes"},
      {{"Orvanta", "--timeout", "1e300"}, "option --timeout takes"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.arguments) line += a + " ";
    SCOPED_TRACE(line);
    try {
      UILaunchArguments::parse(c.arguments);
      // Reached when parse returns normally. Without it, a bad line that was accepted would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const UILaunchArguments::Error& error) {
      const std::string message = error.what();
      // With a start position of 0, rfind can match only at index 0, which makes this a
      // starts-with test; a message that begins differently gives npos.
      EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos);
      // Matters for the --token=secret row: the error has to name the option without echoing the
      // value typed after it.
      EXPECT_EQ(message.find("secret"), std::string::npos);
    }
  }
}

}  // namespace
