#pragma once
// The authentication token the SDK presents to the carrier, wrapped as the SDK's own object.

#include <memory>
#include <string>

#include "Foundation/NSObject.h"

namespace numberauth {

class NumberAuthToken : public NSObject {
 public:
  explicit NumberAuthToken(std::string string) : string_(std::move(string)) {}
  static std::shared_ptr<NumberAuthToken> tokenWithString(std::string string) {
    return std::make_shared<NumberAuthToken>(std::move(string));
  }
  const std::string& string() const { return string_; }

 private:
  std::string string_;
};

}  // namespace numberauth
