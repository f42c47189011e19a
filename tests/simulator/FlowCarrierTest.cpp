/*
 * Checks how carrierFromFlow turns a flow's carrier map into a NumberAuthCarrierConfiguration. The
 * first test reads a map with the number, tokens, agreements and templates set, then an empty map,
 * so both the values and the defaults are pinned. The second passes maps that have to throw
 * Flow::Error and looks for a telling piece of the message. Both hand the text to read, so what
 * they write is the carrier map itself, with no flow around it.
 */
#include <gtest/gtest.h>

#include "Foundation/NSNumber.h"
#include "Foundation/NSString.h"
#include "simulator/Flow.h"
#include "simulator/FlowCarrier.h"

namespace orvanta {
namespace {

using numberauth::NumberAuthOutcome;

// The text must be well-formed YAML: a syntax error would leave YAML::Load as one of yaml-cpp's
// own exceptions, which the handler for Flow::Error below does not catch.
numberauth::NumberAuthCarrierConfiguration read(const std::string& yaml) {
  return carrierFromFlow(YAML::Load(yaml));
}

TEST(FlowCarrier, ReadsEverySettingWithCodesOfTheirOwnKind) {
  // The codes show how a scalar's kind is chosen. Quotes or !!str give an NSString, !!int gives an
  // NSNumber even for the quoted "7", an untagged -45.5 is a number, abc is text and null is no
  // code.
  auto c = read(R"(
number: 13912345678
tokens: [good, "also good"]
agreements: [{name: 《用户协议》, url: "https://orvanta.example/terms"}]
templates:
  ok: {outcome: verify, nodeName: phoneVerify, resultCode: !!str 600000, innerCode: !!int "7"}
  quoted: {outcome: verify, resultCode: "600000", innerCode: '1e3'}
  half: {outcome: halfway, resultCode: abc}
  bad: {outcome: fail, resultCode: -45.5, innerCode: null}
  cut: {outcome: interrupt}
)");
  EXPECT_EQ(c.number, "13912345678");
  EXPECT_EQ(c.tokens, (std::vector<std::string>{"good", "also good"}));
  ASSERT_EQ(c.agreements.size(), 1u);
  EXPECT_EQ(c.agreements[0].url, "https://orvanta.example/terms");
  ASSERT_EQ(c.templates.size(), 5u);
  const auto& ok = c.templates.at("ok");
  EXPECT_EQ(ok.outcome, NumberAuthOutcome::verify);
  EXPECT_EQ(ok.nodeName, "phoneVerify");
  EXPECT_EQ(std::dynamic_pointer_cast<NSString>(ok.resultCode)->UTF8String(), "600000");
  EXPECT_EQ(std::dynamic_pointer_cast<NSNumber>(ok.innerCode)->longLongValue(), 7);
  EXPECT_EQ(std::dynamic_pointer_cast<NSString>(c.templates.at("quoted").resultCode)->UTF8String(),
            "600000");
  EXPECT_EQ(std::dynamic_pointer_cast<NSString>(c.templates.at("quoted").innerCode)->UTF8String(),
            "1e3");
  EXPECT_EQ(std::dynamic_pointer_cast<NSString>(c.templates.at("half").resultCode)->UTF8String(),
            "abc");
  EXPECT_EQ(std::dynamic_pointer_cast<NSNumber>(c.templates.at("bad").resultCode)->doubleValue(),
            -45.5);
  EXPECT_EQ(c.templates.at("bad").innerCode, nullptr);
  EXPECT_EQ(c.templates.at("cut").outcome, NumberAuthOutcome::interrupt);

  // What is left out keeps the carrier's defaults.
  auto plain = read("{}");
  // The tokens are optional, so leaving them out is distinct from giving an empty list.
  EXPECT_FALSE(plain.tokens);
  EXPECT_EQ(plain.agreements.size(), 1u);
  EXPECT_TRUE(plain.templates.empty());
}

TEST(FlowCarrier, RefusesWhatItCannotPlay) {
  // Checked in one pass: a backtracking pattern overflowed the stack on a code this long.
  const std::string longCode =
      "{templates: {t: {outcome: verify, resultCode: " + std::string(30000, '1') + "}}}";
  // The rows hold bare pointers, so longCode has to be a named string that outlives the loop.
  const struct {
    const char* yaml;
    const char* says;
  } cases[] = {
      {longCode.c_str(), "longer than 256 characters"},
      {"{templates: {t: {outcome: verify}, t: {outcome: fail}}}", "templates has \"t\" twice"},
      {"{templates: {t: {outcome: verify, outcome: fail}}}", "\"outcome\" twice"},
      {"{templates: {t: {outcome: verify, resultCode: !!int abc}}}", "tagged as a number"},
      {"{templates: {t: {outcome: verify, resultCode: !!bool true}}}", "!!str, !!int or !!float"},
      {"{templates: {t: {outcome: succeed}}}", "outcome"},
      {"{templates: {t: {nodeName: n}}}", "needs an outcome"},
      {"{templates: {t: {outcome: verify, resultCode: [1]}}}", "resultCode"},
      {"{templates: {t: {outcome: verify, innerCode: {a: 1}}}}", "innerCode"},
      {"{templates: {t: {outcome: verify, resultCode: true}}}", "resultCode"},
      {"{templates: {t: {outcome: verify, code: 1}}}", "\"code\""},
      {"{templates: [t]}", "templates"},
      {"{tokens: good}", "tokens"},
      {"{agreements: [{name: a}]}", "agreements 1"},
      {"{number: [1]}", "number"},
      {"{numbers: 1}", "\"numbers\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    try {
      read(c.yaml);
      ADD_FAILURE() << "accepted";
    } catch (const Flow::Error& e) {
      // A fragment is enough here, since the rows differ in which rule refuses them.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orvanta
