#include "modules/SMS/SMSModule.h"

#include <optional>

#include "ModuleBridge/ModuleErrors.h"

namespace orvanta {

namespace {

enum class SMSFailure { unavailable };

constexpr ModuleErrorCase<SMSFailure> kSMSErrors[] = {
    {SMSFailure::unavailable, "UNAVAILABLE", "Text messaging is not available on this device"},
};
constexpr ModuleErrors smsError("ERR_SMS", kSMSErrors);

}  // namespace

ModuleDefinition SMSModule::definition() {
  ModuleDefinition d;
  d.scriptName("SMS");
  d.asyncFunction("isAvailable", [] { return false; });
  // The arguments are still checked, so a script's mistake shows the same here as on a phone.
  d.asyncFunction("send", [](ScriptArray /*addresses*/, std::string /*message*/,
                             std::optional<ScriptDictionary> /*options*/) {
    throw smsError(SMSFailure::unavailable);
  });
  return d;
}

}  // namespace orvanta
