#pragma once
// A boxed number, as the platform's property and option dictionaries carry them.

#include <cstdint>
#include <memory>
#include <variant>

#include "Foundation/NSObject.h"

class NSNumber : public NSObject {
 public:
  explicit NSNumber(std::int64_t value) : value_(value) {}
  explicit NSNumber(double value) : value_(value) {}
  explicit NSNumber(bool value) : value_(value) {}

  static std::shared_ptr<NSNumber> numberWithLongLong(std::int64_t value) {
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
  std::int64_t longLongValue() const;
  double doubleValue() const;
  bool boolValue() const;
  bool isBoolean() const { return std::holds_alternative<bool>(value_); }

 private:
  std::variant<std::int64_t, double, bool> value_;
};

inline const std::shared_ptr<NSNumber> kCFBooleanTrue = NSNumber::numberWithBool(true);
inline const std::shared_ptr<NSNumber> kCFBooleanFalse = NSNumber::numberWithBool(false);
