#pragma once
// The values that cross between the script and native code. The script host makes them from
// JavaScript values and back; the module bridge converts them to the types modules declare.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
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
  // Keys, in ascending order, whose value is the same in every record, as the SQL text of a list
  // of statements is: the first record holds it and the others null, so that 100,000 records
  // hold one copy rather than one each.
  std::vector<std::size_t> repeated;

  // The value of `key` in `record`; both within bounds.
  const ScriptValue& at(std::size_t record, std::size_t key) const;
  bool isRepeated(std::size_t key) const;

  // As the script would see them: the same keys, and in each record the same values.
  bool operator==(const ScriptRecords& other) const;
};

// A value of a kind held on the heap, so that a large kind (a dictionary, records) does not make
// every value as large: the values of a list of 100,000 rows take a fraction of the memory. A box
// moved from reads as an empty value; moves never allocate, so lists of values move their
// elements when they grow rather than copy them.
template <class T>
class ScriptBox {
 public:
  ScriptBox(T value) : held_(std::make_unique<T>(std::move(value))) {}
  ScriptBox(const ScriptBox& other) : held_(std::make_unique<T>(other.get())) {}
  ScriptBox(ScriptBox&& other) noexcept = default;
  ScriptBox& operator=(const ScriptBox& other) {
    if (this != &other) get() = other.get();
    return *this;
  }
  ScriptBox& operator=(ScriptBox&& other) noexcept = default;
  T& get() {
    if (!held_) held_ = std::make_unique<T>();
    return *held_;
  }
  const T& get() const {
    static const T empty;
    return held_ ? *held_ : empty;
  }
  bool operator==(const ScriptBox& other) const { return get() == other.get(); }

 private:
  std::unique_ptr<T> held_;
};

class ScriptValue {
 public:
  // Script numbers arrive as doubles; integers made natively stay integers until they reach the
  // script, where they become numbers.
  using Storage = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, ScriptBytes,
                               ScriptArray, ScriptBox<ScriptDictionary>, ScriptBox<ScriptRecords>>;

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
  ScriptValue(ScriptDictionary d) : storage_(ScriptBox<ScriptDictionary>(std::move(d))) {}
  ScriptValue(ScriptRecords r) : storage_(ScriptBox<ScriptRecords>(std::move(r))) {}

  bool isNull() const { return std::holds_alternative<std::nullptr_t>(storage_); }
  template <class T>
  bool is() const {
    return std::holds_alternative<Stored<T>>(storage_);
  }
  // Null when the value is of another kind.
  template <class T>
  const T* getIf() const {
    const auto* stored = std::get_if<Stored<T>>(&storage_);
    if constexpr (IsBoxed<T>)
      return stored ? &stored->get() : nullptr;
    else
      return stored;
  }
  template <class T>
  const T& as() const {
    if constexpr (IsBoxed<T>)
      return std::get<Stored<T>>(storage_).get();
    else
      return std::get<T>(storage_);
  }
  template <class T>
  T& as() {
    if constexpr (IsBoxed<T>)
      return std::get<Stored<T>>(storage_).get();
    else
      return std::get<T>(storage_);
  }
  // Primitives, strings, bytes and arrays are kept as they are; dictionaries and records through
  // getIf and as.
  const Storage& storage() const { return storage_; }
  bool operator==(const ScriptValue& other) const = default;

 private:
  template <class T>
  static constexpr bool IsBoxed =
      std::is_same_v<T, ScriptDictionary> || std::is_same_v<T, ScriptRecords>;
  template <class T>
  using Stored = std::conditional_t<IsBoxed<T>, ScriptBox<T>, T>;

  Storage storage_;
};

static_assert(std::is_nothrow_move_constructible_v<ScriptValue>,
              "a list of values that grows must move them, not copy them");

inline bool ScriptRecords::isRepeated(std::size_t key) const {
  for (const std::size_t k : repeated)
    if (k == key) return true;
  return false;
}

inline const ScriptValue& ScriptRecords::at(std::size_t record, std::size_t key) const {
  return values[(isRepeated(key) ? 0 : record * keys.size()) + key];
}

inline bool ScriptRecords::operator==(const ScriptRecords& other) const {
  if (keys != other.keys || count != other.count || values.size() != other.values.size())
    return false;
  for (std::size_t r = 0; r < count; ++r)
    for (std::size_t k = 0; k < keys.size(); ++k)
      if (!(at(r, k) == other.at(r, k))) return false;
  return true;
}

}  // namespace orvanta
