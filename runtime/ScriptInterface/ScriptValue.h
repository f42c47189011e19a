#pragma once
// The values that cross between the script and native code. The script host makes them from
// JavaScript values and back; the module bridge converts them to the types modules declare.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace orvanta {

// The largest string (in UTF-8 bytes) or byte array handed to the script. JavaScriptCore ends the
// process, rather than failing, when asked to make a string or array beyond its own limits (about
// 2^31 characters); native code refuses well short of them.
inline constexpr std::size_t kMaxScriptValueBytes = std::size_t{256} << 20;

class ScriptValue;
using ScriptBytes = std::vector<std::uint8_t>;
using ScriptArray = std::vector<ScriptValue>;
using ScriptDictionary = std::map<std::string, ScriptValue>;

// Records that share one set of keys, as a query's rows do: the script sees an array of objects,
// each with the keys in this order. Kept as the keys once and the values row after row, since a
// dictionary for each of 100,000 rows cost most of the time of making them.
struct ScriptRecords {
  std::vector<std::string> keys;  // distinct
  ScriptArray values;             // keys.size() for each record, in the keys' order
  std::size_t count = 0;

  bool operator==(const ScriptRecords&) const = default;
};

class ScriptValue {
 public:
  // Script numbers arrive as doubles; integers made natively stay integers until they reach the
  // script, where they become numbers.
  using Storage = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, ScriptBytes,
                               ScriptArray, ScriptDictionary, ScriptRecords>;

  ScriptValue() : storage_(nullptr) {}
  ScriptValue(std::nullptr_t) : storage_(nullptr) {}
  ScriptValue(bool b) : storage_(b) {}
  ScriptValue(int i) : storage_(static_cast<std::int64_t>(i)) {}
  ScriptValue(std::int64_t i) : storage_(i) {}
  ScriptValue(double d) : storage_(d) {}
  ScriptValue(const char* s) : storage_(std::string(s)) {}
  ScriptValue(std::string s) : storage_(std::move(s)) {}
  ScriptValue(ScriptBytes b) : storage_(std::move(b)) {}
  ScriptValue(ScriptArray a) : storage_(std::move(a)) {}
  ScriptValue(ScriptDictionary d) : storage_(std::move(d)) {}
  ScriptValue(ScriptRecords r) : storage_(std::move(r)) {}

  bool isNull() const { return std::holds_alternative<std::nullptr_t>(storage_); }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(storage_);
  }
  template <class T>
  const T& as() const {
    return std::get<T>(storage_);
  }
  template <class T>
  T& as() {
    return std::get<T>(storage_);
  }
  const Storage& storage() const { return storage_; }
  bool operator==(const ScriptValue& other) const = default;

 private:
  Storage storage_;
};

}  // namespace orvanta
