#pragma once
// A number as an object: what the platform's property, option and resource-value dictionaries
// hold, and the values an SDK may give as a string or a number.

#include <cstdint>
#include <memory>
#include <variant>

#include "Foundation/NSObject.h"

class NSNumber : public NSObject {
 public:
  explicit NSNumber(long long value) : value_(value) {}
  explicit NSNumber(double value) : value_(value) {}
  explicit NSNumber(bool value) : value_(value) {}

  static std::shared_ptr<NSNumber> numberWithLongLong(long long value) {
    return std::make_shared<NSNumber>(value);
  }
  static std::shared_ptr<NSNumber> numberWithDouble(double value) {
    return std::make_shared<NSNumber>(value);
  }
  static std::shared_ptr<NSNumber> numberWithBool(bool value) {
    return std::make_shared<NSNumber>(value);
  }

  // Conversions follow the platform: a double is truncated toward zero (saturating at the ends
  // of the range), a Boolean is 0 or 1.
  long long longLongValue() const;
  double doubleValue() const;
  bool boolValue() const;
  bool isBoolean() const { return std::holds_alternative<bool>(value_); }

 private:
  std::variant<long long, double, bool> value_;
};

inline const std::shared_ptr<NSNumber> kCFBooleanTrue = NSNumber::numberWithBool(true);
inline const std::shared_ptr<NSNumber> kCFBooleanFalse = NSNumber::numberWithBool(false);
