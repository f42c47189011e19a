/*
 * Keeps one process-wide configuration behind a mutex and answers token checks and template
 * lookups from it. Readers get copies, so a later configure() does not change what a caller
 * already holds.
 */
#include "sdk/NumberAuth/NumberAuthCarrier.h"

#include <algorithm>

namespace numberauth {

NumberAuthCarrier& NumberAuthCarrier::shared() {
  static NumberAuthCarrier* carrier = new NumberAuthCarrier();  // lives until exit, on purpose
  return *carrier;
}

void NumberAuthCarrier::configure(NumberAuthCarrierConfiguration configuration) {
  std::lock_guard lock(mutex_);
  configuration_ = std::move(configuration);
}

NumberAuthCarrierConfiguration NumberAuthCarrier::configuration() const {
  std::lock_guard lock(mutex_);
  return configuration_;
}

bool NumberAuthCarrier::acceptsToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  // An absent list accepts any non-empty token, while a present but empty list refuses every
  // token.
  if (!configuration_.tokens) return !token.empty();
  const auto& tokens = *configuration_.tokens;
  return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

std::optional<NumberAuthTemplate> NumberAuthCarrier::templateWithId(
    const std::string& templateId) const {
  std::lock_guard lock(mutex_);
  auto it = configuration_.templates.find(templateId);
  if (it == configuration_.templates.end()) return std::nullopt;
  return it->second;
}

std::string NumberAuthCarrier::maskedNumber(const std::string& number) {
  // Keeps size() - 4 from wrapping and the two visible parts from overlapping: 1234567 gives
  // 123****4567.
  if (number.size() < 7) return "****";
  return number.substr(0, 3) + "****" + number.substr(number.size() - 4);
}

}  // namespace numberauth
