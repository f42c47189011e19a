#pragma once
// The script's side of phone-number verification: sets up a verification with a scheme code and
// a token, starts templates over the screen in front, answers halfway results, and turns every
// SDK report into one "onEvent" event. All six functions run on the main queue.

#include <memory>
#include <string>

#include "Foundation/NSError.h"
#include "ModuleBridge/Module.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthBridge.h"

class UIViewController;

namespace orvanta {

class OrvantaFusionAuthModule : public Module {
 public:
  explicit OrvantaFusionAuthModule(std::weak_ptr<AppContext> appContext);
  ModuleDefinition definition() override;

  // The controller a template is started over: the key window's root, followed through what it
  // presents, then one step into a navigation or tab bar controller. Null when there is none.
  static std::shared_ptr<UIViewController> presentingController();
  // Domain "OrvantaFusionAuth", code 1.
  static NSError unavailablePageError();
  // The "onEvent" payload of one report.
  static ScriptDictionary payload(const std::string& type, const std::optional<std::string>& token,
                                  const std::optional<std::string>& nodeName,
                                  const std::optional<OrvantaFusionAuthCodes>& codes);

  void initialize(const std::string& schemeCode, const std::string& authToken);
  void start(const std::string& templateId);
  void updateToken(const std::string& authToken);
  void continueScene(bool success);
  void stop(const std::string& templateId);
  void destroy();

  const std::string& currentTemplateId() const { return currentTemplateId_; }
  const std::shared_ptr<OrvantaFusionAuthBridge>& bridge() const { return bridge_; }
  // Where "initialize" makes its bridges' handlers; the simulated carrier's SDK unless a test
  // puts in its own.
  void setSdk(std::shared_ptr<numberauth::NumberAuthSdk> sdk) { sdk_ = std::move(sdk); }

 private:
  // Main queue only.
  std::shared_ptr<OrvantaFusionAuthBridge> bridge_;
  std::string currentTemplateId_;
  std::shared_ptr<numberauth::NumberAuthSdk> sdk_ = numberauth::NumberAuthSdk::standard();
};

}  // namespace orvanta
