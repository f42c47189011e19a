#pragma once
// Converting script values to the parameter types a module function declares, and its result
// back. A value that does not convert yields nullopt; the caller names the function and position.
// The call's arguments are the bridge's own, so conversions take a value out of them where they
// can: a secret argument is not copied, nor is a large array or text; the argument is left
// unspecified.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "ModuleBridge/SecretBytes.h"
#include "ScriptInterface/ScriptValue.h"

namespace orvanta {

template <class T>
struct ScriptArgument;

// A long list of plain objects that all have the same keys reaches the bridge as records; a
// function that declares an array gets it back as a dictionary for each.
inline ScriptArray recordsAsArray(ScriptRecords&& records) {
  ScriptArray array;
  array.reserve(records.count);
  const std::size_t width = records.keys.size();
  for (std::size_t r = 0; r < records.count; ++r) {
    ScriptDictionary dictionary;
    for (std::size_t k = 0; k < width; ++k)
      dictionary.emplace(records.keys[k], records.isRepeated(k)
                                              ? ScriptValue(records.values[k])
                                              : std::move(records.values[r * width + k]));
    array.emplace_back(std::move(dictionary));
  }
  return array;
}

// An array as it came: a list of objects with the same keys as records, anything else as an
// array. For functions that read many such objects, which then cost no dictionary each.
struct ScriptList {
  std::variant<ScriptArray, ScriptRecords> items;
};

template <>
struct ScriptArgument<bool> {
  static constexpr const char* typeName = "a boolean";
  static std::optional<bool> convert(ScriptValue& v) {
    if (v.is<bool>()) return v.as<bool>();
    return std::nullopt;
  }
};

template <>
struct ScriptArgument<std::int64_t> {
  static constexpr const char* typeName = "an integer";
  static std::optional<std::int64_t> convert(ScriptValue& v) {
    if (v.is<std::int64_t>()) return v.as<std::int64_t>();
    if (!v.is<double>()) return std::nullopt;
    const double d = v.as<double>();
    // 2^63 is exactly representable; everything from it up does not fit.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
        d >= 9223372036854775808.0)
      return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
};

template <>
struct ScriptArgument<double> {
  static constexpr const char* typeName = "a number";
  static std::optional<double> convert(ScriptValue& v) {
    if (v.is<double>()) return v.as<double>();
    if (v.is<std::int64_t>()) return static_cast<double>(v.as<std::int64_t>());
    return std::nullopt;
  }
};

template <>
struct ScriptArgument<std::string> {
  static constexpr const char* typeName = "a string";
  static std::optional<std::string> convert(ScriptValue& v) {
    if (v.is<std::string>()) return std::move(v.as<std::string>());
    return std::nullopt;
  }
};

// A Uint8Array, or an array of integers from 0 to 255.
template <>
struct ScriptArgument<ScriptBytes> {
  static constexpr const char* typeName = "a byte array";
  static std::optional<ScriptBytes> convert(ScriptValue& v) {
    if (v.is<ScriptBytes>()) return std::move(v.as<ScriptBytes>());
    if (!v.is<ScriptArray>()) return std::nullopt;
    auto& array = v.as<ScriptArray>();
    ScriptBytes bytes;
    bytes.reserve(array.size());
    for (auto& element : array) {
      auto n = ScriptArgument<std::int64_t>::convert(element);
      if (!n || *n < 0 || *n > 255) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(*n));
    }
    return bytes;
  }
};

// The same values as ScriptBytes, taken out of the arguments. An array of numbers is zeroed where
// it stands once read, whether or not it converted.
template <>
struct ScriptArgument<SecretBytes> {
  static constexpr const char* typeName = ScriptArgument<ScriptBytes>::typeName;
  static std::optional<SecretBytes> convert(ScriptValue& v) {
    if (v.is<ScriptBytes>()) return SecretBytes(std::move(v.as<ScriptBytes>()));
    if (!v.is<ScriptArray>()) return std::nullopt;
    auto& array = v.as<ScriptArray>();
    ScriptBytes bytes;
    bytes.reserve(array.size());  // once: a growing buffer would leave copies behind
    bool fits = true;
    for (auto& element : array) {
      auto n = ScriptArgument<std::int64_t>::convert(element);
      if (!n || *n < 0 || *n > 255) fits = false;
      if (fits) bytes.push_back(static_cast<std::uint8_t>(*n));
      element = ScriptValue(0.0);
    }
    SecretBytes secret(std::move(bytes));
    if (!fits) return std::nullopt;
    return secret;
  }
};

template <>
struct ScriptArgument<SecretString> {
  static constexpr const char* typeName = ScriptArgument<std::string>::typeName;
  static std::optional<SecretString> convert(ScriptValue& v) {
    if (v.is<std::string>()) return SecretString(std::move(v.as<std::string>()));
    return std::nullopt;
  }
};

template <>
struct ScriptArgument<ScriptArray> {
  static constexpr const char* typeName = "an array";
  static std::optional<ScriptArray> convert(ScriptValue& v) {
    if (v.is<ScriptArray>()) return std::move(v.as<ScriptArray>());
    if (v.is<ScriptRecords>()) return recordsAsArray(std::move(v.as<ScriptRecords>()));
    return std::nullopt;
  }
};

template <>
struct ScriptArgument<ScriptList> {
  static constexpr const char* typeName = "an array";
  static std::optional<ScriptList> convert(ScriptValue& v) {
    if (v.is<ScriptArray>()) return ScriptList{std::move(v.as<ScriptArray>())};
    if (v.is<ScriptRecords>()) return ScriptList{std::move(v.as<ScriptRecords>())};
    return std::nullopt;
  }
};

template <>
struct ScriptArgument<ScriptDictionary> {
  static constexpr const char* typeName = "an object";
  static std::optional<ScriptDictionary> convert(ScriptValue& v) {
    if (v.is<ScriptDictionary>()) return std::move(v.as<ScriptDictionary>());
    return std::nullopt;
  }
};

// Any value, as it came.
template <>
struct ScriptArgument<ScriptValue> {
  static constexpr const char* typeName = "a value";
  static std::optional<ScriptValue> convert(ScriptValue& v) {
    if (v.is<ScriptRecords>()) return ScriptValue(recordsAsArray(std::move(v.as<ScriptRecords>())));
    return std::move(v);
  }
};

// null (or a missing trailing argument) gives an empty optional.
template <class T>
struct ScriptArgument<std::optional<T>> {
  static constexpr const char* typeName = ScriptArgument<T>::typeName;
  static std::optional<std::optional<T>> convert(ScriptValue& v) {
    if (v.isNull()) return std::optional<T>();
    auto converted = ScriptArgument<T>::convert(v);
    if (!converted) return std::nullopt;
    return std::optional<T>(std::move(*converted));
  }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Results: anything a ScriptValue can be made from, and optionals of it (empty gives null).
inline ScriptValue toScriptValue(ScriptValue v) {
  return v;
}
template <class T>
ScriptValue toScriptValue(std::optional<T> v) {
  if (!v) return nullptr;
  return ScriptValue(std::move(*v));
}

}  // namespace orvanta
