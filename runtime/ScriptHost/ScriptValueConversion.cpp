#include "ScriptHost/ScriptValueConversion.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "ScriptHost/JSHandles.h"

namespace orvanta {

namespace {

// A sparse array can claim billions of elements; far more than any call passes.
constexpr double kMaxArrayLength = 1 << 24;

bool convertObject(JSContextRef ctx, JSObjectRef object, const ConversionContext& conversion,
                   int depth, ScriptValue& out, std::string& failure);

bool convert(JSContextRef ctx, JSValueRef value, const ConversionContext& conversion, int depth,
             ScriptValue& out, std::string& failure) {
  switch (JSValueGetType(ctx, value)) {
    case kJSTypeUndefined:
    case kJSTypeNull:
      out = nullptr;
      return true;
    case kJSTypeBoolean:
      out = JSValueToBoolean(ctx, value);
      return true;
    case kJSTypeNumber:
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
      return convertObject(ctx, const_cast<JSObjectRef>(value), conversion, depth, out, failure);
  }
  failure = "a value of an unknown kind";
  return false;
}

bool convertObject(JSContextRef ctx, JSObjectRef object, const ConversionContext& conversion,
                   int depth, ScriptValue& out, std::string& failure) {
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

  if (JSValueIsArray(ctx, object)) {
    const double length = JSValueToNumber(
        ctx, JSObjectGetProperty(ctx, object, conversion.lengthName, nullptr), nullptr);
    if (!(length >= 0) || length > kMaxArrayLength) {
      failure = "an array that is too long or could not be read";
      return false;
    }
    ScriptArray array;
    array.reserve(static_cast<std::size_t>(length));
    for (unsigned i = 0; i < static_cast<unsigned>(length); ++i) {
      JSValueRef element = JSObjectGetPropertyAtIndex(ctx, object, i, &exception);
      if (exception) {
        failure = "an array whose elements could not be read";
        return false;
      }
      ScriptValue converted;
      if (!convert(ctx, element, conversion, depth + 1, converted, failure)) return false;
      array.push_back(std::move(converted));
    }
    out = std::move(array);
    return true;
  }

  if (JSObjectIsFunction(ctx, object)) {
    failure = "a function";
    return false;
  }
  JSValueRef self = object;
  JSValueRef prototype =
      JSObjectCallAsFunction(ctx, conversion.getPrototypeOf, nullptr, 1, &self, &exception);
  if (exception || !prototype) {
    failure = "an object that could not be read";
    return false;
  }
  if (prototype != conversion.objectPrototype && !JSValueIsNull(ctx, prototype)) {
    failure = "an object that is not a plain object";
    return false;
  }

  JSValueRef keys = JSObjectCallAsFunction(ctx, conversion.keys, nullptr, 1, &self, &exception);
  if (exception || !keys || !JSValueIsObject(ctx, keys)) {
    failure = "an object whose properties could not be read";
    return false;
  }
  auto keysArray = const_cast<JSObjectRef>(keys);
  const double count = JSValueToNumber(
      ctx, JSObjectGetProperty(ctx, keysArray, conversion.lengthName, nullptr), nullptr);
  if (!(count >= 0) || count > kMaxArrayLength) {
    failure = "an object with too many properties";
    return false;
  }
  ScriptDictionary dictionary;
  for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
    JSValueRef key = JSObjectGetPropertyAtIndex(ctx, keysArray, i, &exception);
    JSString name =
        exception ? JSString() : JSString::adopt(JSValueToStringCopy(ctx, key, &exception));
    JSValueRef element =
        exception ? nullptr : JSObjectGetProperty(ctx, object, name.get(), &exception);
    if (exception || !element) {
      failure = "an object whose properties could not be read";
      return false;
    }
    ScriptValue converted;
    if (!convert(ctx, element, conversion, depth + 1, converted, failure)) return false;
    dictionary.insert_or_assign(name.utf8(), std::move(converted));
  }
  out = std::move(dictionary);
  return true;
}

}  // namespace

bool toScriptValue(JSContextRef ctx, JSValueRef value, const ConversionContext& conversion,
                   ScriptValue& out, std::string& failure) {
  return convert(ctx, value, conversion, 0, out, failure);
}

bool fitsTheScript(const ScriptValue& value, std::size_t limit) {
  const auto& storage = value.storage();
  if (const auto* s = std::get_if<std::string>(&storage)) return s->size() <= limit;
  if (const auto* bytes = std::get_if<ScriptBytes>(&storage)) return bytes->size() <= limit;
  if (const auto* elements = std::get_if<ScriptArray>(&storage)) {
    for (const auto& element : *elements)
      if (!fitsTheScript(element, limit)) return false;
  } else if (const auto* dictionary = std::get_if<ScriptDictionary>(&storage)) {
    for (const auto& [key, entry] : *dictionary)
      if (key.size() > limit || !fitsTheScript(entry, limit)) return false;
  }
  return true;
}

namespace {

// The names of the keys met so far in one conversion: rows of a result repeat the same few keys,
// each of which is then made once.
class KeyNames {
 public:
  JSStringRef get(const std::string& key) {
    for (const auto& [text, name] : names_)
      if (text == key) return name.get();
    if (names_.size() == kMax) {
      scratch_ = JSString(key);
      return scratch_.get();
    }
    return names_.emplace_back(key, JSString(key)).second.get();
  }

 private:
  static constexpr std::size_t kMax = 32;
  std::vector<std::pair<std::string, JSString>> names_;
  JSString scratch_;
};

JSValueRef toJS(JSContextRef ctx, const ScriptValue& value, const ConversionContext& conversion,
                KeyNames& keys, JSValueRef* exception) {
  const auto& storage = value.storage();
  if (std::holds_alternative<std::nullptr_t>(storage)) return JSValueMakeNull(ctx);
  if (const bool* b = std::get_if<bool>(&storage)) return JSValueMakeBoolean(ctx, *b);
  if (const auto* i = std::get_if<std::int64_t>(&storage)) {
    // Beyond 2^53 a number would round (a row id of 2^53 + 1 would read as 2^53).
    constexpr std::int64_t kMaxSafeInteger = (std::int64_t{1} << 53) - 1;
    if (*i > kMaxSafeInteger || *i < -kMaxSafeInteger)
      return JSBigIntCreateWithInt64(ctx, *i, exception);
    return JSValueMakeNumber(ctx, static_cast<double>(*i));
  }
  if (const auto* d = std::get_if<double>(&storage)) return JSValueMakeNumber(ctx, *d);
  if (const auto* s = std::get_if<std::string>(&storage)) {
    JSString text(*s);
    return JSValueMakeString(ctx, text.get());
  }
  if (const auto* bytes = std::get_if<ScriptBytes>(&storage)) {
    JSObjectRef array =
        JSObjectMakeTypedArray(ctx, kJSTypedArrayTypeUint8Array, bytes->size(), exception);
    if (!array || *exception) return nullptr;
    if (!bytes->empty()) {
      void* target = JSObjectGetTypedArrayBytesPtr(ctx, array, exception);
      if (!target || *exception) return nullptr;
      std::memcpy(target, bytes->data(), bytes->size());
    }
    return array;
  }
  if (const auto* elements = std::get_if<ScriptArray>(&storage)) {
    // Each element goes into the array as soon as it exists: a JSValueRef held only in heap
    // memory is invisible to the collector.
    JSObjectRef array = JSObjectMakeArray(ctx, 0, nullptr, exception);
    if (!array || *exception) return nullptr;
    for (std::size_t i = 0; i < elements->size(); ++i) {
      JSValueRef element = toJS(ctx, (*elements)[i], conversion, keys, exception);
      if (!element) return nullptr;
      JSObjectSetPropertyAtIndex(ctx, array, static_cast<unsigned>(i), element, exception);
      if (*exception) return nullptr;
    }
    return array;
  }
  const auto& dictionary = std::get<ScriptDictionary>(storage);
  JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
  for (const auto& [key, entry] : dictionary) {
    JSValueRef element = toJS(ctx, entry, conversion, keys, exception);
    if (!element) return nullptr;
    JSStringRef name = keys.get(key);
    if (key == "__proto__") {
      // A plain assignment would replace the object's prototype instead of adding the key.
      JSValueRef arguments[] = {object, JSValueMakeString(ctx, name), element};
      JSObjectCallAsFunction(ctx, conversion.defineOwnProperty, nullptr, 3, arguments, exception);
    } else {
      JSObjectSetProperty(ctx, object, name, element, kJSPropertyAttributeNone, exception);
    }
    if (*exception) return nullptr;
  }
  return object;
}

}  // namespace

JSValueRef toJSValue(JSContextRef ctx, const ScriptValue& value,
                     const ConversionContext& conversion, JSValueRef* exception) {
  KeyNames keys;
  return toJS(ctx, value, conversion, keys, exception);
}

}  // namespace orvanta
