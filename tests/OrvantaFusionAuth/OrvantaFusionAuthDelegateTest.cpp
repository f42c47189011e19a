/*
 * Checks the delegate without a bridge: which result codes it keeps, what report each SDK callback
 * becomes, how a halfway answer is stored and which agreement links open. The tests call the
 * callbacks as the SDK would, and recordingDelegate collects the reports in call order. An event's
 * result and inner code are sanitized separately and become "errorCode" and "innerCode"; one test
 * on the module then follows such codes into the payload.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Foundation/NSNumber.h"
#include "Foundation/NSString.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthDelegate.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthModule.h"
#include "sdk/NumberAuth/NumberAuthHandler.h"

namespace orvanta {
namespace {

using numberauth::NumberAuthEvent;

// Returned as the base type so that strings, number objects and null fit the same table column.
std::shared_ptr<NSObject> str(const char* s) {
  return NSString::stringWithString(s);
}

// A kept code is a string of one to nine ASCII digits with an optional minus before them and
// nothing else. The minus does not count towards the nine, so "-123456789" stays while
// "1234567890" goes.
TEST(OrvantaFusionAuthDelegate, SanitizedCodesAreWholeShortSignedNumbers) {
  struct Case {
    std::shared_ptr<NSObject> value;
    bool kept;
    const char* what;
  };
  // The trailing newline has a case of its own because in many regular expression dialects `$`
  // also matches just before a final newline.
  const Case cases[] = {
      {str("123"), true, "digits"},
      {str("-45"), true, "negative"},
      {str("0"), true, "zero"},
      {str("123456789"), true, "nine digits"},
      {str("-123456789"), true, "nine digits, signed"},
      {str("1234567890"), false, "ten digits"},
      {str("+12"), false, "plus sign"},
      {str(" 12"), false, "leading blank"},
      {str("12 "), false, "trailing blank"},
      {str("12a"), false, "letter"},
      {str(""), false, "empty"},
      {str("-"), false, "lone minus"},
      {str("１２"), false, "full-width digits"},
      {str("12\n"), false, "trailing newline"},
      {NSNumber::numberWithLongLong(123), false, "number object"},
      {nullptr, false, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = OrvantaFusionAuthDelegate::orvantaSanitizedCode(c.value);
    if (c.kept) {
      EXPECT_EQ(result, c.value);  // the same object, not a copy
    } else {
      EXPECT_EQ(result, nullptr);
    }
  }
}

TEST(OrvantaFusionAuthDelegate, SanitizingIsSafeFromManyThreadsAtOnce) {
  // The shared expression is made on first use; racing first uses must all see it.
  std::vector<std::thread> threads;
  std::atomic<int> kept{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      // "-7" is a valid code, so each of the eight calls must return an object; a thread that
      // found the expression missing would leave the count below 8.
      if (OrvantaFusionAuthDelegate::orvantaSanitizedCode(str("-7"))) ++kept;
    });
  // The threads hold `kept` by reference, so they are joined before it is read and before it goes
  // out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(kept.load(), 8);
}

// Holds copies of the event block's arguments, which arrive as references, so that they can be
// compared after the callback has returned.
struct Report {
  std::string type;
  std::optional<std::string> token, nodeName;
  std::optional<OrvantaFusionAuthCodes> codes;
};

// The block keeps a reference to the caller's vector, so the vector must outlive any callback made
// on the delegate.
std::shared_ptr<OrvantaFusionAuthDelegate> recordingDelegate(std::vector<Report>& reports) {
  auto delegate = std::make_shared<OrvantaFusionAuthDelegate>();
  delegate->setEventBlock([&reports](const std::string& type,
                                     const std::optional<std::string>& token,
                                     const std::optional<std::string>& nodeName,
                                     const std::optional<OrvantaFusionAuthCodes>& codes) {
    reports.push_back({type, token, nodeName, codes});
  });
  return delegate;
}

TEST(OrvantaFusionAuthDelegate, CodesCarryOnlyWhatSurvives) {
  struct Case {
    std::shared_ptr<NSObject> result, inner;
    std::optional<OrvantaFusionAuthCodes> codes;
  };
  // The codes are judged one by one: the number object 5 is dropped although the inner "9" beside
  // it stays. When neither survives, the report carries no codes at all, not an empty map.
  const Case cases[] = {
      {str("123"), str("-45"), OrvantaFusionAuthCodes{{"errorCode", "123"}, {"innerCode", "-45"}}},
      {str("123"), str("x"), OrvantaFusionAuthCodes{{"errorCode", "123"}}},
      {NSNumber::numberWithLongLong(5), str("9"), OrvantaFusionAuthCodes{{"innerCode", "9"}}},
      {str("1234567890"), nullptr, std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<Report> reports;
    auto delegate = recordingDelegate(reports);
    delegate->orvantaEmitWithType("authEvent", std::nullopt, std::nullopt,
                                  std::make_shared<NumberAuthEvent>(c.result, c.inner, ""));
    // Fatal on failure, because the next line reads the first element. A report is due even when
    // both codes were dropped.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].codes, c.codes);
  }
}

TEST(OrvantaFusionAuthDelegate, CallbacksBecomeReports) {
  std::vector<Report> reports;
  auto delegate = recordingDelegate(reports);
  numberauth::NumberAuthHandler handler(nullptr, "");
  auto event = std::make_shared<NumberAuthEvent>(str("700"), nullptr, "");
  // The failed token's text must not get into the report: the "tokenAuthFailure" row below expects
  // no token.
  auto failed = numberauth::NumberAuthToken::tokenWithString("secret");
  delegate->tokenAuthDidSucceed(handler);
  delegate->tokenAuthDidFail(handler, failed, event);
  delegate->verifyDidSucceed(handler, "node", "masked", event);
  delegate->halfwayVerifyDidSucceed(handler, "node", "masked", event, [](bool) {});
  delegate->verifyDidFail(handler, "node", event);
  delegate->templateDidFinish(handler, event);
  delegate->verifyDidInterrupt(handler, event);
  delegate->authEventDidOccur(handler, event);
  // The two questions are answered on the spot and report nothing.
  EXPECT_EQ(delegate->phoneNumberForVerify(handler, event), "");
  // With no token stored the delegate still returns a token object, one with an empty string, so
  // the result can be dereferenced at once.
  delegate->setAuthToken(std::nullopt);
  EXPECT_EQ(delegate->tokenForRefresh(handler)->string(), "");
  delegate->setAuthToken("now");
  EXPECT_EQ(delegate->tokenForRefresh(handler)->string(), "now");

  const OrvantaFusionAuthCodes codes{{"errorCode", "700"}};
  struct Expected {
    const char* type;
    std::optional<std::string> token, nodeName;
    std::optional<OrvantaFusionAuthCodes> codes;
  };
  // In the order of the calls above, since rows and reports are compared by index.
  // "tokenAuthSuccess" has no codes because its callback gets no event; the other rows carry only
  // "errorCode", as the event has no inner code.
  const Expected expected[] = {
      {"tokenAuthSuccess", std::nullopt, std::nullopt, std::nullopt},
      {"tokenAuthFailure", std::nullopt, std::nullopt, codes},
      {"verifySuccess", "masked", "node", codes},
      {"halfwayVerifySuccess", "masked", "node", codes},
      {"verifyFailed", std::nullopt, "node", codes},
      {"templateFinish", std::nullopt, std::nullopt, codes},
      {"verifyInterrupt", std::nullopt, std::nullopt, codes},
      {"authEvent", std::nullopt, std::nullopt, codes},
  };
  ASSERT_EQ(reports.size(), std::size(expected));
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(expected[i].type);
    EXPECT_EQ(reports[i].type, expected[i].type);
    EXPECT_EQ(reports[i].token, expected[i].token);
    EXPECT_EQ(reports[i].nodeName, expected[i].nodeName);
    EXPECT_EQ(reports[i].codes, expected[i].codes);
  }

  // Without an event block, reports are dropped.
  delegate->setEventBlock(nullptr);
  // The count must stay at eight, so this ninth reporting callback adds nothing.
  delegate->tokenAuthDidSucceed(handler);
  EXPECT_EQ(reports.size(), std::size(expected));
}

TEST(OrvantaFusionAuthDelegate, ALaterHalfwaySuccessReplacesTheEarlierAnswer) {
  std::vector<Report> reports;
  auto delegate = recordingDelegate(reports);
  numberauth::NumberAuthHandler handler(nullptr, "");
  std::vector<std::string> called;
  delegate->halfwayVerifyDidSucceed(handler, "n", "t", nullptr,
                                    [&](bool) { called.push_back("first"); });
  delegate->halfwayVerifyDidSucceed(handler, "n", "t", nullptr,
                                    [&](bool) { called.push_back("second"); });
  // Taking the answer also removes it from the delegate, which is why the second take below comes
  // back empty and an answer cannot be given twice.
  auto answer = delegate->takeHalfwayBlock();
  ASSERT_TRUE(answer);
  answer(true);
  EXPECT_EQ(called, std::vector<std::string>{"second"});
  EXPECT_FALSE(delegate->takeHalfwayBlock());
}

TEST(OrvantaFusionAuthModule, PayloadKeysFollowTheReport) {
  struct Case {
    std::optional<std::string> token, nodeName;
    std::optional<OrvantaFusionAuthCodes> codes;
    ScriptDictionary payload;
  };
  // A key is written when its value is present, even if empty: nodeName "" appears, a missing one
  // does not. Of the codes only "errorCode" and "innerCode" are copied, so "other" is left out,
  // and an empty map gives the same payload as none.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, {{"type", "t"}}},
      {std::nullopt, std::nullopt, OrvantaFusionAuthCodes{}, {{"type", "t"}}},
      {"tok",
       "node",
       OrvantaFusionAuthCodes{{"errorCode", "1"}, {"innerCode", "-2"}},
       {{"type", "t"},
        {"token", "tok"},
        {"nodeName", "node"},
        {"errorCode", "1"},
        {"innerCode", "-2"}}},
      {std::nullopt,
       "",
       OrvantaFusionAuthCodes{{"innerCode", "3"}, {"other", "4"}},
       {{"type", "t"}, {"nodeName", ""}, {"innerCode", "3"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OrvantaFusionAuthModule::payload("t", c.token, c.nodeName, c.codes), c.payload);
  }
}

// A link opens only with a lower-case https scheme, a host and no user part. The scheme is
// compared more strictly than the URL standard asks, which ignores its case.
TEST(OrvantaFusionAuthDelegate, OnlyPlainHttpsAgreementLinksOpen) {
  struct Case {
    std::optional<std::string> url;
    bool opens;
  };
  // The link with a NUL is built with its length, 30: 23 characters up to the host's end, the NUL
  // and 6 more. Without the length the string would stop at 23 and equal a link that opens.
  const Case cases[] = {
      {"https://carrier.example/terms?lang=zh#top", true},
      {"https://carrier.example", true},
      {"http://carrier.example/terms", false},
      {"HTTPS://carrier.example/terms", false},
      {"Https://carrier.example/terms", false},
      {"https:///terms", false},
      {"https://user@carrier.example/terms", false},
      {"https://user:pw@carrier.example/terms", false},
      {"https://:pw@carrier.example/terms", false},
      {"javascript:alert(1)", false},
      {"carrier.example/terms", false},
      // Read whole: the host is not the text before the NUL, nor one with a blank in it.
      {std::string("https://carrier.example\0.evil/", 30), false},
      {"https://carr ier.example/terms", false},
      {"", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.value_or("(none)"));
    auto url = OrvantaFusionAuthDelegate::orvantaAgreementURL(c.url);
    EXPECT_EQ(url != nullptr, c.opens);
    if (url) {
      // The URL must keep the text it was given, character for character.
      EXPECT_EQ(url->absoluteString(), *c.url);
    }
  }
}

}  // namespace
}  // namespace orvanta
