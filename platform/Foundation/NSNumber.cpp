/*
 * Converts the stored long long, double or bool to the kind asked for, testing two of them so that
 * the last std::get meets the one that remains.
 */
#include "Foundation/NSNumber.h"

#include <cmath>
#include <limits>

long long NSNumber::longLongValue() const {
  if (const auto* i = std::get_if<long long>(&value_)) return *i;
  if (const auto* b = std::get_if<bool>(&value_)) return *b ? 1 : 0;
  const double d = std::get<double>(value_);
  if (std::isnan(d)) return 0;
  // As a double this literal is 2^63, the first value too large for long long. Casting it or NaN
  // would be undefined, so both are handled before the cast, which turns -2.7 into -2.
  if (d >= 9223372036854775807.0) return std::numeric_limits<long long>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
  return static_cast<long long>(d);
}

double NSNumber::doubleValue() const {
  if (const auto* d = std::get_if<double>(&value_)) return *d;
  if (const auto* b = std::get_if<bool>(&value_)) return *b ? 1.0 : 0.0;
  return static_cast<double>(std::get<long long>(value_));
}

bool NSNumber::boolValue() const {
  if (const auto* b = std::get_if<bool>(&value_)) return *b;
  if (const auto* i = std::get_if<long long>(&value_)) return *i != 0;
  return std::get<double>(value_) != 0.0;
}
