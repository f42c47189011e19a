#pragma once
// A number as an object, for values that may be a string or a number (an SDK's result codes).

#include <memory>
#include <string>

#include "Foundation/NSObject.h"

class NSNumber : public NSObject {
 public:
  explicit NSNumber(double value) : value_(value) {}
  static std::shared_ptr<NSNumber> numberWithDouble(double value) {
    return std::make_shared<NSNumber>(value);
  }
  static std::shared_ptr<NSNumber> numberWithLongLong(long long value) {
    return std::make_shared<NSNumber>(static_cast<double>(value));
  }
  double doubleValue() const { return value_; }
  long long longLongValue() const { return static_cast<long long>(value_); }

 private:
  double value_;
};
