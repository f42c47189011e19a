/*
 * Builds the single shared SDK object on first call and keeps it.
 */
#include "sdk/NumberAuth/NumberAuthSdk.h"

namespace numberauth {

std::shared_ptr<NumberAuthSdk> NumberAuthSdk::standard() {
  static const auto sdk = std::make_shared<NumberAuthSdk>();
  return sdk;
}

}  // namespace numberauth
