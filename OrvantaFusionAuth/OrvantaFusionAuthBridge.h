#pragma once
// The only caller of the number-authentication SDK: turns the module's requests into SDK
// operations in a fixed order. Owns the SDK handler and the delegate, and remembers the template
// it started so that tearing down stops it first. Main queue only.

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSObject.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthDelegate.h"
#include "sdk/NumberAuth/NumberAuthHandler.h"
#include "sdk/NumberAuth/NumberAuthSdk.h"

class UIViewController;

namespace orvanta {

class OrvantaFusionAuthBridge : public NSObject {
 public:
  // Neither string is checked: the SDK gets them as they are. The SDK defaults to the one over
  // the simulated carrier.
  static std::shared_ptr<OrvantaFusionAuthBridge> initWithSchemeCode(
      const std::string& schemeCode, const std::string& authToken,
      OrvantaFusionAuthEventBlock eventBlock,
      std::shared_ptr<numberauth::NumberAuthSdk> sdk = numberauth::NumberAuthSdk::standard());

  void startWithTemplateId(const std::string& templateId,
                           const std::shared_ptr<UIViewController>& viewController);
  void updateToken(const std::string& authToken);
  void continueSceneWithTemplateId(const std::string& templateId, bool success);
  void stopWithTemplateId(const std::string& templateId);
  void destroy();

  const std::shared_ptr<numberauth::NumberAuthHandler>& handler() const { return handler_; }
  const std::shared_ptr<OrvantaFusionAuthDelegate>& delegate() const { return delegate_; }
  const std::optional<std::string>& templateId() const { return templateId_; }

 private:
  std::shared_ptr<numberauth::NumberAuthSdk> sdk_;
  std::shared_ptr<numberauth::NumberAuthHandler> handler_;
  std::shared_ptr<OrvantaFusionAuthDelegate> delegate_;
  std::optional<std::string> templateId_;
};

}  // namespace orvanta
