#include "ScriptHost/ScriptValueConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "ScriptHost/JSEngineLock.h"
#include "ScriptHost/JSHandles.h"
#include "ScriptHost/ScriptValueBuilder.h"
#include "ScriptHost/ScriptValueReader.h"

namespace orvanta {

namespace {

// Primitives, and the objects the reader leaves to native code.
bool convert(JSContextRef ctx, JSValueRef value, int depth, ScriptValue& out, std::string& failure);

bool fromTape(JSContextRef ctx, ScriptValueTape& tape, int depth, ScriptValue& out,
              std::string& failure, bool records = false);

bool malformedTape(std::string& failure) {
  failure = "an object that could not be read";
  return false;
}

// A plain object's keys, unless it has the keys of the one before it, and its values, in the
// order the reader wrote them.
bool dictionaryEntries(JSContextRef ctx, ScriptValueTape& tape, int depth, bool sameKeys,
                       std::vector<std::string>& keys, std::vector<ScriptValue>& values,
                       std::string& failure) {
  std::size_t count = keys.size();
  if (!sameKeys) {
    if (!tape.nextCount(count) || count > tape.tagsLeft()) return malformedTape(failure);
    keys.resize(count);
  }
  values.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!sameKeys && !tape.nextText(keys[i])) return malformedTape(failure);
    if (!fromTape(ctx, tape, depth + 1, values[i], failure)) return false;
  }
  return true;
}

ScriptDictionary makeDictionary(const std::vector<std::string>& keys, ScriptValue* values) {
  ScriptDictionary dictionary;
  for (std::size_t i = 0; i < keys.size(); ++i)
    dictionary.insert_or_assign(keys[i], std::move(values[i]));
  return dictionary;
}

bool distinct(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

// Records as a list is read into them, with the keys whose value repeats kept once.
class RecordsFromTape {
 public:
  explicit RecordsFromTape(ScriptRecords& rows) : rows_(rows) {}

  // After the first record's values are in: the keys worth watching for a repeated text.
  void watchFirst() {
    const std::size_t width = rows_.keys.size();
    places_.assign(width, std::nullopt);
    for (std::size_t k = 0; k < width; ++k) {
      const ScriptValue& value = rows_.values[k];
      if (value.is<std::string>() && value.as<std::string>().size() >= kRepeatedTextLength)
        rows_.repeated.push_back(k);
    }
  }

  // The value of `key` in a record after the first.
  bool read(JSContextRef ctx, ScriptValueTape& tape, int depth, std::size_t key,
            std::string& failure) {
    if (!rows_.isRepeated(key))
      return fromTape(ctx, tape, depth, rows_.values.emplace_back(), failure);
    if (places_[key] && tape.nextTextIfAt(*places_[key])) {
      rows_.values.emplace_back();
      return true;
    }
    ScriptValueTape::Tag next{};
    const bool text = tape.peekTag(next) && next == ScriptValueTape::Tag::text;
    ScriptValue value;
    if (!fromTape(ctx, tape, depth, value, failure)) return false;
    if (value == rows_.values[key]) {
      // Only a place nextText has just read stands for this text.
      places_[key] = text ? std::optional(tape.lastTextPlace()) : std::nullopt;
      rows_.values.emplace_back();
      return true;
    }
    stopRepeating(key);
    rows_.values.push_back(std::move(value));
    return true;
  }

  // Every record holding its own values again, as before they are taken apart.
  void stopRepeating() {
    while (!rows_.repeated.empty()) stopRepeating(rows_.repeated.back());
  }

 private:
  void stopRepeating(std::size_t key) {
    const std::size_t width = rows_.keys.size();
    // The record being read has not reached this key yet when it is the one that differs.
    for (std::size_t at = width + key; at < rows_.values.size(); at += width)
      rows_.values[at] = rows_.values[key];
    std::erase(rows_.repeated, key);
  }

  ScriptRecords& rows_;
  std::vector<std::optional<ScriptValueTape::TextPlace>> places_;
};

// A list; with `records`, a list of two or more plain objects that all have the same keys comes
// out as records, which cost far less to make than a dictionary for each.
bool listFromTape(JSContextRef ctx, ScriptValueTape& tape, int depth, ScriptValue& out,
                  std::string& failure, bool records) {
  using Tag = ScriptValueTape::Tag;
  std::size_t length = 0;
  if (!tape.nextCount(length) || length > tape.tagsLeft()) return malformedTape(failure);
  ScriptArray array;
  ScriptRecords rows;
  RecordsFromTape reading(rows);
  bool asRecords = records && length >= 2;
  if (!asRecords) array.reserve(length);
  std::vector<std::string> keys;
  std::vector<ScriptValue> values;
  bool haveKeys = false;
  auto stopRecords = [&] {
    asRecords = false;
    reading.stopRepeating();
    array.reserve(length);
    const std::size_t width = rows.keys.size();
    for (std::size_t r = 0; r < rows.count; ++r)
      array.emplace_back(makeDictionary(rows.keys, rows.values.data() + r * width));
    rows = {};
  };
  for (std::size_t i = 0; i < length; ++i) {
    Tag tag{};
    if (!tape.peekTag(tag)) return malformedTape(failure);
    if (tag != Tag::dictionary && tag != Tag::sameKeys) {
      haveKeys = false;
      if (asRecords) stopRecords();
      if (!fromTape(ctx, tape, depth + 1, array.emplace_back(), failure)) return false;
      continue;
    }
    tape.nextTag(tag);
    const bool same = tag == Tag::sameKeys;
    if (same && !haveKeys) return malformedTape(failure);
    if (asRecords && i > 0 && same) {
      // Straight into the records.
      for (std::size_t k = 0; k < keys.size(); ++k)
        if (!reading.read(ctx, tape, depth + 2, k, failure)) return false;
      ++rows.count;
      continue;
    }
    if (!dictionaryEntries(ctx, tape, depth + 1, same, keys, values, failure)) return false;
    haveKeys = true;
    const bool first = asRecords && i == 0 && distinct(keys);
    if (first) {
      rows.keys = keys;
      rows.values.reserve(std::min(length * keys.size(), tape.tagsLeft() + keys.size()));
    } else if (asRecords && !(i > 0 && same)) {
      stopRecords();
    }
    if (asRecords) {
      for (auto& value : values) rows.values.push_back(std::move(value));
      ++rows.count;
      if (first) reading.watchFirst();
    } else {
      array.emplace_back(makeDictionary(keys, values.data()));
    }
  }
  if (asRecords)
    out = std::move(rows);
  else
    out = std::move(array);
  return true;
}

bool fromTape(JSContextRef ctx, ScriptValueTape& tape, int depth, ScriptValue& out,
              std::string& failure, bool records) {
  using Tag = ScriptValueTape::Tag;
  Tag tag{};
  if (!tape.nextTag(tag)) return malformedTape(failure);
  switch (tag) {
    case Tag::null:
      out = nullptr;
      return true;
    case Tag::falseValue:
    case Tag::trueValue:
      out = tag == Tag::trueValue;
      return true;
    case Tag::number: {
      double number = 0;
      if (!tape.nextNumber(number)) return malformedTape(failure);
      out = number;
      return true;
    }
    case Tag::text: {
      std::string text;
      if (!tape.nextText(text)) return malformedTape(failure);
      out = std::move(text);
      return true;
    }
    case Tag::list:
      return listFromTape(ctx, tape, depth, out, failure, records);
    case Tag::dictionary: {
      std::vector<std::string> keys;
      std::vector<ScriptValue> values;
      if (!dictionaryEntries(ctx, tape, depth, false, keys, values, failure)) return false;
      out = makeDictionary(keys, values.data());
      return true;
    }
    case Tag::native: {
      JSValueRef value = tape.nextNative();
      if (!value) return malformedTape(failure);
      return convert(ctx, value, depth, out, failure);
    }
    case Tag::sameKeys:
      break;  // only ever an element of a list
  }
  return malformedTape(failure);
}

// Succeeds only for a Uint8Array; every other object ends with a failure text that names its kind
// for the error message.
bool convertObject(JSContextRef ctx, JSObjectRef object, int depth, ScriptValue& out,
                   std::string& failure) {
  // depth is the number of containers around this object, so one that has kMaxScriptValueDepth of
  // them is refused, even a Uint8Array.
  if (depth >= kMaxScriptValueDepth) {
    failure = "objects nested too deeply (or a cycle)";
    return false;
  }
  JSValueRef exception = nullptr;
  const JSTypedArrayType typedArray = JSValueGetTypedArrayType(ctx, object, &exception);
  if (exception) {
    failure = "an object that could not be read";
    return false;
  }
  if (typedArray == kJSTypedArrayTypeUint8Array) {
    // The bytes pointer is the start of the whole buffer, not of this view.
    auto* base =
        static_cast<const std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, object, nullptr));
    // The offset leads from the buffer's start to the view: a 4-byte view at offset 8 of a 16-byte
    // buffer yields bytes 8 to 11. They are copied, so later writes by the script do not reach the
    // native value.
    const std::size_t offset = JSObjectGetTypedArrayByteOffset(ctx, object, nullptr);
    const std::size_t length = JSObjectGetTypedArrayByteLength(ctx, object, nullptr);
    // A detached buffer has no bytes.
    out = base && length ? ScriptBytes(base + offset, base + offset + length) : ScriptBytes();
    return true;
  }
  if (typedArray == kJSTypedArrayTypeArrayBuffer) {
    failure = "an ArrayBuffer (pass a Uint8Array)";
    return false;
  }
  if (typedArray != kJSTypedArrayTypeNone) {
    failure = "a typed array other than Uint8Array";
    return false;
  }
  if (JSObjectIsFunction(ctx, object)) {
    failure = "a function";
    return false;
  }
  // Arrays and plain objects are the reader's: what it leaves here and is none of the above is an
  // object of some other kind (a DataView).
  failure = "an object that is not a plain object";
  return false;
}

bool convert(JSContextRef ctx, JSValueRef value, int depth, ScriptValue& out,
             std::string& failure) {
  switch (JSValueGetType(ctx, value)) {
    case kJSTypeUndefined:
    case kJSTypeNull:
      // undefined and null both arrive as nullptr; native code cannot tell them apart.
      out = nullptr;
      return true;
    case kJSTypeBoolean:
      out = JSValueToBoolean(ctx, value);
      return true;
    case kJSTypeNumber:
      // The value is already a number, so nothing can throw here. It is stored as a double even
      // when it is whole; only a BigInt becomes a std::int64_t.
      out = JSValueToNumber(ctx, value, nullptr);
      return true;
    case kJSTypeString: {
      JSValueRef exception = nullptr;
      JSString text = JSString::adopt(JSValueToStringCopy(ctx, value, &exception));
      if (exception || !text) {
        failure = "a string that could not be read";
        return false;
      }
      out = text.utf8();
      return true;
    }
    case kJSTypeSymbol:
      failure = "a symbol";
      return false;
    case kJSTypeBigInt: {
      // Truncated to 64 bits, then compared with the original: equal only when it fitted.
      JSValueRef exception = nullptr;
      // For example, 2^64 + 5 truncates to 5, which does not equal the original, so it is refused
      // rather than passed on as 5.
      const std::int64_t integer = JSValueToInt64(ctx, value, &exception);
      if (exception ||
          JSValueCompareInt64(ctx, value, integer, &exception) != kJSRelationConditionEqual ||
          exception) {
        failure = "a BigInt outside the signed 64-bit range";
        return false;
      }
      out = integer;
      return true;
    }
    case kJSTypeObject:
      return convertObject(ctx, const_cast<JSObjectRef>(value), depth, out, failure);
  }
  failure = "a value of an unknown kind";
  return false;
}

// An object through the reader.
bool readObject(JSContextRef ctx, JSValueRef value, const ConversionContext& conversion, int depth,
                ScriptValue& out, std::string& failure, bool records = false) {
  ScriptValueTape tape;
  JSValueRef exception = nullptr;
  if (!tape.read(ctx, conversion.reader(ctx, &exception), value, depth, failure)) return false;
  if (!fromTape(ctx, tape, depth, out, failure, records)) return false;
  if (tape.finished()) return true;
  failure = "an object that could not be read";
  return false;
}

// A string through the strings the script passed lately.
bool convertText(JSContextRef ctx, JSValueRef value, const ConversionContext& conversion,
                 ScriptValue& out, std::string& failure) {
  if (const std::string* known = conversion.knownText(value)) {
    out = *known;
    return true;
  }
  if (!convert(ctx, value, 0, out, failure)) return false;
  conversion.rememberText(ctx, value, out.as<std::string>());
  return true;
}

// One value of `type` at `depth` (0 for an argument, 1 for an element of one).
bool convertAny(JSContextRef ctx, JSValueRef value, JSType type,
                const ConversionContext& conversion, int depth, ScriptValue& out,
                std::string& failure) {
  if (type == kJSTypeString) return convertText(ctx, value, conversion, out, failure);
  if (type != kJSTypeObject) return convert(ctx, value, depth, out, failure);
  return readObject(ctx, value, conversion, depth, out, failure);
}

// Calling the reader costs more than reading a few elements here, and the parameters of most
// calls are a short array. Each element is read once, in order, as the reader would; one that is
// an object goes to the reader by itself.
constexpr double kShortArray = 16;

// The caller holds the engine's lock. With `records`, a long list of objects that all have the
// same keys comes as records.
bool convertArgument(JSContextRef ctx, JSValueRef value, const ConversionContext& conversion,
                     ScriptValue& out, std::string& failure, bool records) {
  const JSType type = JSValueGetType(ctx, value);
  // A true array, not a Proxy of one: its length is no getter.
  if (type != kJSTypeObject || !JSValueIsArray(ctx, value))
    return convertAny(ctx, value, type, conversion, 0, out, failure);
  static const JSString kLength("length");
  auto array = const_cast<JSObjectRef>(value);
  const double length =
      JSValueToNumber(ctx, JSObjectGetProperty(ctx, array, kLength.get(), nullptr), nullptr);
  if (!(length >= 0 && length <= kShortArray))
    return readObject(ctx, value, conversion, 0, out, failure, records);
  ScriptArray elements;
  elements.reserve(static_cast<std::size_t>(length));
  for (unsigned i = 0; i < static_cast<unsigned>(length); ++i) {
    JSValueRef exception = nullptr;
    JSValueRef element = JSObjectGetPropertyAtIndex(ctx, array, i, &exception);
    if (exception || !element) {
      failure = "an array whose elements could not be read";
      return false;
    }
    if (!convertAny(ctx, element, JSValueGetType(ctx, element), conversion, 1,
                    elements.emplace_back(), failure))
      return false;
  }
  out = std::move(elements);
  return true;
}

}  // namespace

bool toScriptValue(JSContextRef ctx, JSValueRef value, const ConversionContext& conversion,
                   ScriptValue& out, std::string& failure) {
  const JSEngineLock lock(ctx);
  return convertArgument(ctx, value, conversion, out, failure, false);
}

bool toScriptValues(JSContextRef ctx, std::size_t count, const JSValueRef values[],
                    const ConversionContext& conversion, std::uint64_t secrets, ScriptArray& out,
                    std::size_t& refused, std::string& failure) {
  if (count == 0) return true;  // the lock would be taken for nothing
  const JSEngineLock lock(ctx);
  out.reserve(out.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<ConversionContext::SecretScope> secret;
    if (i < 64 && (secrets >> i & 1)) secret.emplace(conversion);
    if (!convertArgument(ctx, values[i], conversion, out.emplace_back(), failure, true)) {
      out.pop_back();
      refused = i;
      return false;
    }
  }
  return true;
}

bool fitsTheScript(const ScriptValue& value, std::size_t limit) {
  const auto& storage = value.storage();
  if (const auto* s = std::get_if<std::string>(&storage)) return s->size() <= limit;
  if (const auto* bytes = std::get_if<ScriptBytes>(&storage)) return bytes->size() <= limit;
  if (const auto* elements = std::get_if<ScriptArray>(&storage)) {
    for (const auto& element : *elements)
      if (!fitsTheScript(element, limit)) return false;
  } else if (const auto* dictionary = value.getIf<ScriptDictionary>()) {
    for (const auto& [key, entry] : *dictionary)
      if (key.size() > limit || !fitsTheScript(entry, limit)) return false;
  } else if (const auto* records = value.getIf<ScriptRecords>()) {
    for (const auto& key : records->keys)
      if (key.size() > limit) return false;
    for (const auto& entry : records->values)
      if (!fitsTheScript(entry, limit)) return false;
  }
  return true;
}

namespace {

// Null for anything but a primitive.
JSValueRef primitiveToJS(JSContextRef ctx, const ScriptValue& value, JSValueRef* exception) {
  const auto& storage = value.storage();
  if (std::holds_alternative<std::nullptr_t>(storage)) return JSValueMakeNull(ctx);
  if (const bool* b = std::get_if<bool>(&storage)) return JSValueMakeBoolean(ctx, *b);
  if (const auto* d = std::get_if<double>(&storage)) return JSValueMakeNumber(ctx, *d);
  if (const auto* i = std::get_if<std::int64_t>(&storage)) {
    // Beyond 2^53 a number would round (a row id of 2^53 + 1 would read as 2^53).
    constexpr std::int64_t kMaxSafeInteger = (std::int64_t{1} << 53) - 1;
    // 9007199254740991 still goes out as a number, and 9007199254740992 is the first to become a
    // BigInt. The negative side is the same.
    if (*i > kMaxSafeInteger || *i < -kMaxSafeInteger)
      return JSBigIntCreateWithInt64(ctx, *i, exception);
    return JSValueMakeNumber(ctx, static_cast<double>(*i));
  }
  if (const auto* s = std::get_if<std::string>(&storage)) {
    JSString text(*s);
    return JSValueMakeString(ctx, text.get());
  }
  return nullptr;
}

// Defined by exclusion, so it has to agree with primitiveToJS: a new container type that is not
// listed here would be sent there and come back as null with no exception set.
bool isPrimitive(const ScriptValue& value) {
  return !value.is<ScriptBytes>() && !value.is<ScriptArray>() && !value.is<ScriptDictionary>() &&
         !value.is<ScriptRecords>();
}

// Calling the builder costs more than making a few properties here, and most results are a
// short record ({changes, lastInsertRowId}) or list. A "__proto__" key is the builder's.
constexpr std::size_t kShortResult = 8;

// Expects a list, a dictionary or records; whatever is neither of the others is read as a
// dictionary. Eight entries still count as short and nine do not, and an empty container
// qualifies. One nested container is enough to send the whole value to the builder.
bool isShortAndFlat(const ScriptValue& value) {
  if (value.is<ScriptRecords>()) return false;
  if (const auto* elements = std::get_if<ScriptArray>(&value.storage()))
    return elements->size() <= kShortResult &&
           std::all_of(elements->begin(), elements->end(), isPrimitive);
  const auto& dictionary = value.as<ScriptDictionary>();
  return dictionary.size() <= kShortResult &&
         std::all_of(dictionary.begin(), dictionary.end(), [](const auto& entry) {
           return entry.first != "__proto__" && isPrimitive(entry.second);
         });
}

// Each element goes into its container as soon as it exists: a JSValueRef held only in heap
// memory is invisible to the collector.
JSValueRef shortToJS(JSContextRef ctx, const ScriptValue& value,
                     const ConversionContext& conversion, JSValueRef* exception) {
  if (const auto* elements = std::get_if<ScriptArray>(&value.storage())) {
    JSObjectRef array = JSObjectMakeArray(ctx, 0, nullptr, exception);
    if (!array || *exception) return nullptr;
    for (std::size_t i = 0; i < elements->size(); ++i) {
      JSValueRef element = primitiveToJS(ctx, (*elements)[i], exception);
      if (!element || *exception) return nullptr;
      JSObjectSetPropertyAtIndex(ctx, array, static_cast<unsigned>(i), element, exception);
      if (*exception) return nullptr;
    }
    return array;
  }
  JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
  for (const auto& [key, entry] : value.as<ScriptDictionary>()) {
    JSValueRef element = primitiveToJS(ctx, entry, exception);
    if (!element || *exception) return nullptr;
    // Long keys are made for their one use rather than kept.
    constexpr std::size_t kKeptName = 64;
    JSString made;
    if (key.size() > kKeptName) made = JSString(key);
    JSObjectSetProperty(ctx, object, made ? made.get() : conversion.propertyName(key), element,
                        kJSPropertyAttributeNone, exception);
    if (*exception) return nullptr;
  }
  return object;
}

}  // namespace

namespace {

// Either way a value is handed over: the builder takes what it can of one that is moved.
template <class Value>
JSValueRef valueToJS(JSContextRef ctx, Value&& value, const ConversionContext& conversion,
                     JSValueRef* exception) {
  // One call into the engine, which takes the lock itself.
  if (isPrimitive(value)) return primitiveToJS(ctx, value, exception);
  const JSEngineLock lock(ctx);
  if (!value.template is<ScriptBytes>() && isShortAndFlat(value))
    return shortToJS(ctx, value, conversion, exception);
  // The rest as the builder makes it, bytes as a Uint8Array.
  JSObjectRef builder = conversion.builder(ctx, exception);
  return builder ? buildScriptValue(ctx, builder, std::forward<Value>(value), exception) : nullptr;
}

}  // namespace

JSValueRef toJSValue(JSContextRef ctx, const ScriptValue& value,
                     const ConversionContext& conversion, JSValueRef* exception) {
  return valueToJS(ctx, value, conversion, exception);
}

JSValueRef toJSValue(JSContextRef ctx, ScriptValue&& value, const ConversionContext& conversion,
                     JSValueRef* exception) {
  return valueToJS(ctx, std::move(value), conversion, exception);
}

namespace {

// The built-ins the reader and the builder use, as they are before any script runs.
const char* const kIntrinsicsSource = R"JS((function () {
  'use strict';
  return Object.freeze({
    __proto__: null,
    getPrototypeOf: Object.getPrototypeOf,
    keys: Object.keys,
    isArray: Array.isArray,
    isView: ArrayBuffer.isView,
    apply: Reflect.apply,
    objectPrototype: Object.prototype,
    bufferLength: Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get,
    Bytes: Uint8Array,
    Numbers: Float64Array,
    substring: Function.prototype.call.bind(String.prototype.substring),
    defineProperty: Object.defineProperty,
  });
})())JS";

}  // namespace

// Evaluating the source looks up Object.keys, Reflect.apply and the others at that moment, so
// replacements a script makes later do not reach the reader or the builder. Had a script run
// earlier, its replacements would be what is captured here.
bool ConversionContext::start(JSContextRef ctx, JSValueRef* exception) {
  JSString source(kIntrinsicsSource);
  JSValueRef intrinsics = JSEvaluateScript(ctx, source.get(), nullptr, nullptr, 1, exception);
  if (*exception || !intrinsics || !JSValueIsObject(ctx, intrinsics)) return false;
  // Protected because the collector does not see a reference that is held only in a native heap
  // object.
  intrinsics_ = ProtectedValue(ctx, intrinsics);
  return true;
}

// Made at the first need and then kept, so a script that passes only primitives and short arrays
// of them does not pay for it. It needs the intrinsics from start. A failed attempt stores
// nothing, so the next call tries again.
JSObjectRef ConversionContext::reader(JSContextRef ctx, JSValueRef* exception) const {
  if (!reader_ && intrinsics_)
    if (JSObjectRef made = makeScriptValueReader(ctx, intrinsics_.object(), exception))
      reader_ = ProtectedValue(ctx, made);
  return reader_.object();
}

// Made on demand in the same way, the first time a result is nested, long, made of records or
// bytes, or has a "__proto__" key.
JSObjectRef ConversionContext::builder(JSContextRef ctx, JSValueRef* exception) const {
  if (!builder_ && intrinsics_)
    if (JSObjectRef made = makeScriptValueBuilder(ctx, intrinsics_.object(), exception))
      builder_ = ProtectedValue(ctx, made);
  return builder_.object();
}

const std::string* ConversionContext::knownText(JSValueRef value) const {
  for (const auto& known : knownTexts_)
    if (known.value.get() == value) return &known.utf8;
  return nullptr;
}

void ConversionContext::rememberText(JSContextRef ctx, JSValueRef value,
                                     const std::string& utf8) const {
  // Short ones cost less to convert than to look for; long ones are not kept alive for it.
  constexpr std::size_t kShortest = 16, kLongest = 4096;
  if (!remembering_ || utf8.size() < kShortest || utf8.size() > kLongest) return;
  auto& slot = knownTexts_[nextKnownText_];
  nextKnownText_ = (nextKnownText_ + 1) % kKnownTexts;
  // Held, so the string stays the one at this address.
  slot.value = ProtectedValue(ctx, value);
  slot.utf8 = utf8;
}

JSStringRef ConversionContext::propertyName(std::string_view key) const {
  for (const auto& [name, string] : propertyNames_)
    if (name == key) return string.get();
  if (propertyNames_.size() == kPropertyNames) propertyNames_.erase(propertyNames_.begin());
  propertyNames_.emplace_back(std::string(key), JSString(key));
  return propertyNames_.back().second.get();
}

void ConversionContext::reset() {
  for (auto& known : knownTexts_) known = {};
  propertyNames_.clear();
  reader_.reset();
  builder_.reset();
  intrinsics_.reset();
}

}  // namespace orvanta
