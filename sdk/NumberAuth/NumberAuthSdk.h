#pragma once
// The SDK's class-level entry points: the statistics switch, tokens and handlers. The bridge
// reaches the SDK only through them, so a test can stand in a recording SDK.

#include <atomic>
#include <memory>
#include <string>

#include "sdk/NumberAuth/NumberAuthHandler.h"
#include "sdk/NumberAuth/NumberAuthToken.h"

namespace numberauth {

class NumberAuthSdk {
 public:
  virtual ~NumberAuthSdk() = default;

  // The SDK over the simulated carrier.
  static std::shared_ptr<NumberAuthSdk> standard();

  // Whether the SDK brings up its statistics component. The simulated SDK has none to bring up;
  // it only remembers the choice.
  virtual void setStatisticsEnabled(bool enabled) { statisticsEnabled_ = enabled; }
  bool statisticsEnabled() const { return statisticsEnabled_; }

  virtual std::shared_ptr<NumberAuthToken> tokenWithString(const std::string& string) {
    return NumberAuthToken::tokenWithString(string);
  }
  virtual std::shared_ptr<NumberAuthHandler> handlerWithToken(
      std::shared_ptr<NumberAuthToken> token, const std::string& schemeCode) {
    return std::make_shared<NumberAuthHandler>(std::move(token), schemeCode);
  }

 private:
  std::atomic<bool> statisticsEnabled_{true};
};

}  // namespace numberauth
