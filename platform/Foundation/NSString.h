#pragma once
// A string as an object, for dictionaries whose values are objects (launch and open-URL options).

#include <memory>
#include <string>

#include "Foundation/NSObject.h"

class NSString : public NSObject {
 public:
  explicit NSString(std::string value) : value_(std::move(value)) {}
  static std::shared_ptr<NSString> stringWithString(std::string value) {
    return std::make_shared<NSString>(std::move(value));
  }
  const std::string& UTF8String() const { return value_; }
  bool isEqualToString(const NSString& other) const { return value_ == other.value_; }

 private:
  std::string value_;
};
