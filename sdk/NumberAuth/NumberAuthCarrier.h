#pragma once
// The simulated carrier network behind the SDK: which tokens it accepts, the SIM's number, the
// agreements its page links to, and how each verification template ends. Deterministic, so tests
// and flows can reach every callback. One carrier per process; set it up before a scene starts.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSObject.h"

namespace numberauth {

enum class NumberAuthOutcome { verify, halfway, fail, interrupt };

struct NumberAuthAgreement {
  std::string name;
  std::string url;
};

struct NumberAuthTemplate {
  NumberAuthOutcome outcome = NumberAuthOutcome::verify;
  std::string nodeName;
  // What the template's events carry: an NSString, an NSNumber, or null for none.
  std::shared_ptr<NSObject> resultCode;
  std::shared_ptr<NSObject> innerCode;
};

struct NumberAuthCarrierConfiguration {
  // The SIM's number, shown masked on the page.
  std::string number = "13800138000";
  // The tokens the carrier accepts; absent: any non-empty token.
  std::optional<std::vector<std::string>> tokens;
  std::vector<NumberAuthAgreement> agreements = {
      {"《号码认证服务条款》", "https://carrier.example/terms"}};
  std::map<std::string, NumberAuthTemplate> templates;
};

class NumberAuthCarrier {
 public:
  static NumberAuthCarrier& shared();

  void configure(NumberAuthCarrierConfiguration configuration);
  NumberAuthCarrierConfiguration configuration() const;

  bool acceptsToken(const std::string& token) const;
  std::optional<NumberAuthTemplate> templateWithId(const std::string& templateId) const;

  // "138****8000": the first three digits, four stars, the last four. Shorter numbers keep
  // only their stars.
  static std::string maskedNumber(const std::string& number);

 private:
  mutable std::mutex mutex_;  // guards configuration_
  NumberAuthCarrierConfiguration configuration_;
};

}  // namespace numberauth
