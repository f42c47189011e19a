#pragma once
// Text messages. This device has no cellular service and no message composer, so the module
// says so: isAvailable() is false and send() always rejects with "ERR_SMS_UNAVAILABLE".

#include "ModuleBridge/Module.h"

namespace orvanta {

class SMSModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;
};

}  // namespace orvanta
