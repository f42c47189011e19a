#pragma once
// The receiver of a handler's verification callbacks, in the order the SDK declares them. Every
// callback runs on an SDK thread, never the main thread; the first argument is the handler that
// reports it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sdk/NumberAuth/NumberAuthEvent.h"
#include "sdk/NumberAuth/NumberAuthToken.h"

namespace numberauth {

class NumberAuthHandler;

// Called once with the script's answer to a halfway success; later calls do nothing.
using NumberAuthHalfwayAnswer = std::function<void(bool success)>;

class NumberAuthVerifyDelegate {
 public:
  virtual ~NumberAuthVerifyDelegate() = default;

  // The carrier refused the handler's token: the token to try once more (null: none).
  virtual std::shared_ptr<NumberAuthToken> tokenForRefresh(NumberAuthHandler& handler) = 0;
  virtual void tokenAuthDidSucceed(NumberAuthHandler& handler) = 0;
  virtual void tokenAuthDidFail(NumberAuthHandler& handler,
                                const std::shared_ptr<NumberAuthToken>& failedToken,
                                const std::shared_ptr<NumberAuthEvent>& event) = 0;
  virtual void verifyDidSucceed(NumberAuthHandler& handler, const std::string& nodeName,
                                const std::string& maskedToken,
                                const std::shared_ptr<NumberAuthEvent>& event) = 0;
  virtual void halfwayVerifyDidSucceed(NumberAuthHandler& handler, const std::string& nodeName,
                                       const std::string& maskedToken,
                                       const std::shared_ptr<NumberAuthEvent>& event,
                                       NumberAuthHalfwayAnswer answer) = 0;
  virtual void verifyDidFail(NumberAuthHandler& handler, const std::string& nodeName,
                             const std::shared_ptr<NumberAuthEvent>& event) = 0;
  virtual void templateDidFinish(NumberAuthHandler& handler,
                                 const std::shared_ptr<NumberAuthEvent>& event) = 0;
  // The number to verify by another way than the SIM's own.
  virtual std::string phoneNumberForVerify(NumberAuthHandler& handler,
                                           const std::shared_ptr<NumberAuthEvent>& event) = 0;
  // The person tapped an agreement link; the URL string is as the page holds it.
  virtual void agreementDidTap(NumberAuthHandler& handler, const std::string& name,
                               const std::optional<std::string>& url,
                               const std::shared_ptr<NumberAuthEvent>& event) = 0;
  virtual void verifyDidInterrupt(NumberAuthHandler& handler,
                                  const std::shared_ptr<NumberAuthEvent>& event) = 0;
  // Optional: every other event of the SDK (the page appearing, a tap it refused).
  virtual void authEventDidOccur(NumberAuthHandler& /*handler*/,
                                 const std::shared_ptr<NumberAuthEvent>& /*event*/) {}
};

}  // namespace numberauth
