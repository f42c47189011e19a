/*
 * Turns the application's entitlement JSON into script values and creates its registry by class
 * name. The entitlements path parses the text, refuses what is not an object, then converts the
 * tree by recursion.
 */
#include "ModuleBridge/ModulesProvider.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace orvanta {

namespace {
ScriptValue fromJSON(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::binary:
      return nullptr;
    case nlohmann::json::value_t::boolean:
      return j.get<bool>();
    case nlohmann::json::value_t::number_integer:
      return j.get<std::int64_t>();
    // The parser types an integer written without a minus sign as unsigned, so 5 comes here and -5
    // above; a double holds whole numbers exactly up to 2^53.
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return j.get<double>();
    case nlohmann::json::value_t::string:
      return j.get<std::string>();
    case nlohmann::json::value_t::array: {
      ScriptArray array;
      for (const auto& e : j) array.push_back(fromJSON(e));
      return array;
    }
    case nlohmann::json::value_t::object: {
      ScriptDictionary dict;
      for (const auto& [k, v] : j.items()) dict.emplace(k, fromJSON(v));
      return dict;
    }
  }
  return nullptr;
}
}  // namespace

AppCodeSignEntitlements AppCodeSignEntitlements::fromJSON(const std::string& text) {
  // With exceptions off, malformed text gives a discarded value, so it fails the same check as an
  // array or a number.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    throw std::invalid_argument("entitlements must be a JSON object");
  AppCodeSignEntitlements entitlements;
  // Qualified, since the plain name would find this static member.
  entitlements.values_ = orvanta::fromJSON(parsed).as<ScriptDictionary>();
  return entitlements;
}

std::shared_ptr<ModulesProvider> createModulesProvider() {
  // An object of another type gives null too.
  return std::dynamic_pointer_cast<ModulesProvider>(
      NSCreateInstanceOfClass(kModulesProviderClassName));
}

}  // namespace orvanta
