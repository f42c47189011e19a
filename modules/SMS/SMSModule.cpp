#include "modules/SMS/SMSModule.h"

#include <optional>

#include "ModuleBridge/Exception.h"

namespace orvanta {

namespace {

class SMSUnavailableException : public Exception {
 public:
  std::string reason() const override { return "Text messaging is not available on this device"; }
};

}  // namespace

ModuleDefinition SMSModule::definition() {
  ModuleDefinition d;
  d.scriptName("SMS");
  d.asyncFunction("isAvailable", [] { return false; });
  // The arguments are still checked, so a script's mistake shows the same here as on a phone.
  d.asyncFunction(
      "send", [](ScriptArray /*addresses*/, std::string /*message*/,
                 std::optional<ScriptDictionary> /*options*/) { throw SMSUnavailableException(); });
  return d;
}

}  // namespace orvanta
