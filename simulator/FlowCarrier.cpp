/*
 * Turns the `carrier` map of a flow into a NumberAuthCarrierConfiguration and refuses whatever it
 * cannot read. carrierFromFlow checks the keys of a map before it looks at the values, so a
 * misspelt or repeated key is reported instead of being passed over. Keys the flow leaves out keep
 * what the configuration starts with. Texts go through text, outcomes through outcome, and the two
 * codes through code, which has to choose between a string and a number. Errors leave through
 * fail, which throws, so a caller gets a whole configuration or none.
 */
#include "simulator/FlowCarrier.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string_view>

#include "Foundation/NSNumber.h"
#include "Foundation/NSString.h"
#include "simulator/Flow.h"
#include "simulator/FlowText.h"

namespace orvanta {

namespace {

using numberauth::NumberAuthOutcome;

// `where` is the path inside the carrier map, empty for the map itself, and `message` goes on with
// the sentence: "flow: carrier tokens 2 needs to be text". Being noreturn, it lets outcome end
// without a return value.
[[noreturn]] void fail(const std::string& where, const std::string& message) {
  throw Flow::Error("flow: carrier" + (where.empty() ? "" : " " + where) + " " + message);
}

// Gives the scalar as it is written, whatever its tag, so an unquoted phone number keeps its
// digits and leading zeros. A key with nothing after it holds a null, which is not a scalar, and
// is refused.
std::string text(const YAML::Node& node, const std::string& where) {
  if (!node.IsScalar()) fail(where, "needs to be text");
  return node.Scalar();
}

// yaml-cpp keeps every entry of a map, a repeated key included; a flow means one of them.
void noRepeatedKeys(const YAML::Node& map, const std::string& where) {
  std::set<std::string> seen;
  for (const auto& entry : map) {
    // Keys that are not scalars all count as the empty string. onlyKeys has refused them by then,
    // and for template ids the text call on the key does.
    const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : "";
    if (!seen.insert(key).second) fail(where, "has " + quoted(oneLine(key)) + " twice");
  }
}

void onlyKeys(const YAML::Node& map, const std::set<std::string>& allowed,
              const std::string& where) {
  if (!map.IsMap()) fail(where, "needs to be a map");
  for (const auto& entry : map) {
    const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : "";
    if (!allowed.count(key))
      fail(where, "has " + quoted(oneLine(key)) + ", which it does not take");
  }
  noRepeatedKeys(map, where);
}

// Far beyond any carrier's code; a flow's typing slip stays a clear error.
constexpr std::size_t kMaximumCodeLength = 256;

// Whether the text is a number in YAML's core schema: [-+]?(.D+|D+(.D*)?)([eE][-+]?D+)?, read in
// one pass.
bool isCoreSchemaNumber(std::string_view text) {
  // `i` is the next character to read, and digits moves it past a run of digits and returns how
  // many there were. "-1.5e3" passes: sign, 1, point, 5, e, 3. "5." and ".5" pass too, but "." and
  // "1e" fail for want of digits.
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  } else {
    if (digits() == 0) return false;
    if (i < text.size() && text[i] == '.') {
      ++i;
      digits();
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (digits() == 0) return false;
  }
  // Something left over means no number: "0x1F" stops at the x after one digit, so as plain text
  // it becomes a string.
  return i == text.size();
}

bool isCoreSchemaBoolean(std::string_view text) {
  for (const char* word : {"true", "True", "TRUE", "false", "False", "FALSE"})
    if (text == word) return true;
  return false;
}

std::shared_ptr<NSObject> number(const std::string& value, const std::string& where) {
  const double parsed = std::strtod(value.c_str(), nullptr);
  // Text such as 1e999 fits the grammar but overflows to infinity in strtod.
  if (!std::isfinite(parsed)) fail(where, "is a number too large to hold");
  return NSNumber::numberWithDouble(parsed);
}

// A code's kind, as YAML decides it: an explicit tag first (!!str, !!int, !!float), then quoting
// (quoted text is a string), then the core schema for plain text (a number there is a number,
// anything else but true or false a string). Anything else is refused.
std::shared_ptr<NSObject> code(const YAML::Node& node, const std::string& where) {
  if (!node) return nullptr;
  const std::string& tag = node.Tag();
  // An absent code and an empty one both give a null pointer. A null under some other tag goes on
  // and is refused below, since it is not a scalar.
  if (node.IsNull() && (tag == "?" || tag == "" || tag == "tag:yaml.org,2002:null")) return nullptr;
  if (!node.IsScalar()) fail(where, "needs to be a string or a number");
  const std::string& value = node.Scalar();
  if (value.size() > kMaximumCodeLength)
    fail(where, "is longer than " + std::to_string(kMaximumCodeLength) + " characters");
  // yaml-cpp tags quoted scalars "!" and plain ones "?". So "600000" in quotes becomes a string
  // here, while plain 600000 goes on to become a number. This has to come before the checks on
  // content, or a quoted "true" would be refused.
  if (tag == "!" || tag == "tag:yaml.org,2002:str") return NSString::stringWithString(value);
  if (tag == "tag:yaml.org,2002:int" || tag == "tag:yaml.org,2002:float") {
    // One grammar serves both tags, so !!int takes 1.5 as well.
    if (!isCoreSchemaNumber(value)) fail(where, "is tagged as a number but is not one");
    return number(value, where);
  }
  if (tag != "?" && !tag.empty())
    fail(where, "has the tag " + quoted(oneLine(tag)) + "; it takes !!str, !!int or !!float");
  if (isCoreSchemaBoolean(value))
    fail(where, "needs to be a string or a number, not true or false");
  if (isCoreSchemaNumber(value)) return number(value, where);
  return NSString::stringWithString(value);
}

NumberAuthOutcome outcome(const YAML::Node& node, const std::string& where) {
  const std::string value = text(node, where);
  if (value == "verify") return NumberAuthOutcome::verify;
  if (value == "halfway") return NumberAuthOutcome::halfway;
  if (value == "fail") return NumberAuthOutcome::fail;
  if (value == "interrupt") return NumberAuthOutcome::interrupt;
  fail(where, "is " + quoted(oneLine(value)) + "; it takes verify, halfway, fail or interrupt");
}

}  // namespace

// Expects the node of a carrier that is present: a null or anything else but a map is refused by
// onlyKeys.
numberauth::NumberAuthCarrierConfiguration carrierFromFlow(const YAML::Node& carrier) {
  numberauth::NumberAuthCarrierConfiguration configuration;
  onlyKeys(carrier, {"number", "tokens", "agreements", "templates"}, "");
  if (const auto number = carrier["number"]) configuration.number = text(number, "number");
  if (const auto tokens = carrier["tokens"]) {
    if (!tokens.IsSequence()) fail("tokens", "needs to be a list");
    // An empty list in the flow still sets the tokens, to a list without entries, which differs
    // from leaving the key out.
    std::vector<std::string> accepted;
    for (std::size_t i = 0; i < tokens.size(); ++i)
      accepted.push_back(text(tokens[i], "tokens " + std::to_string(i + 1)));
    configuration.tokens = std::move(accepted);
  }
  if (const auto agreements = carrier["agreements"]) {
    if (!agreements.IsSequence()) fail("agreements", "needs to be a list");
    // The flow's links replace those the configuration came with; they are not added to them.
    configuration.agreements.clear();
    for (std::size_t i = 0; i < agreements.size(); ++i) {
      const std::string where = "agreements " + std::to_string(i + 1);
      const YAML::Node agreement = agreements[i];
      onlyKeys(agreement, {"name", "url"}, where);
      if (!agreement["name"] || !agreement["url"]) fail(where, "needs a name and a url");
      configuration.agreements.push_back(
          {text(agreement["name"], where + " name"), text(agreement["url"], where + " url")});
    }
  }
  if (const auto templates = carrier["templates"]) {
    if (!templates.IsMap()) fail("templates", "needs to be a map from template id to template");
    // Template ids are free text, so onlyKeys cannot be used here; without this check the later of
    // two equal ids would silently replace the earlier one.
    noRepeatedKeys(templates, "templates");
    for (const auto& entry : templates) {
      const std::string id = text(entry.first, "templates");
      const std::string where = "template " + quoted(oneLine(id));
      const YAML::Node given = entry.second;  // const, so that looking a key up adds none
      onlyKeys(given, {"outcome", "nodeName", "resultCode", "innerCode"}, where);
      numberauth::NumberAuthTemplate t;
      if (!given["outcome"]) fail(where, "needs an outcome");
      t.outcome = outcome(given["outcome"], where + " outcome");
      if (const auto node = given["nodeName"]) t.nodeName = text(node, where + " nodeName");
      // code takes an absent node itself, so these two need no check for presence.
      t.resultCode = code(given["resultCode"], where + " resultCode");
      t.innerCode = code(given["innerCode"], where + " innerCode");
      configuration.templates[id] = std::move(t);
    }
  }
  return configuration;
}

}  // namespace orvanta
