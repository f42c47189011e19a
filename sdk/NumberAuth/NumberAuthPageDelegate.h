#pragma once
// The receiver that styles the SDK's pages before they are shown. Each callback is optional and
// runs on an SDK thread; a page the receiver leaves alone keeps the SDK's own look.

#include <memory>
#include <string>

class UINavigationController;

namespace numberauth {

class NumberAuthHandler;
class PhoneVerifyPageModel;
class SmsCodePageModel;
class SmsSendPageModel;

class NumberAuthPageDelegate {
 public:
  virtual ~NumberAuthPageDelegate() = default;

  virtual void customizePhoneVerifyPage(NumberAuthHandler& /*handler*/,
                                        const std::string& /*templateId*/,
                                        const std::string& /*nodeId*/,
                                        PhoneVerifyPageModel& /*model*/) {}
  virtual void customizeSmsCodePage(NumberAuthHandler& /*handler*/,
                                    const std::string& /*templateId*/,
                                    const std::string& /*nodeId*/, SmsCodePageModel& /*model*/) {}
  virtual void customizeSmsSendPage(NumberAuthHandler& /*handler*/,
                                    const std::string& /*templateId*/,
                                    const std::string& /*nodeId*/, SmsSendPageModel& /*model*/) {}
  virtual void customizeNavigationController(NumberAuthHandler& /*handler*/,
                                             const std::string& /*templateId*/,
                                             UINavigationController& /*navigationController*/) {}
};

}  // namespace numberauth
