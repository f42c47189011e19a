#include "ScriptHost/ScriptValueConversion.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/ScriptValueBuilder.h"
#include "ScriptHost/ScriptValueReader.h"

namespace orvanta {

namespace {

// Primitives, and the objects the reader leaves to native code.
bool convert(JSContextRef ctx, JSValueRef value, int depth, ScriptValue& out, std::string& failure);

bool fromTape(JSContextRef ctx, ScriptValueTape& tape, int depth, ScriptValue& out,
              std::string& failure) {
  using Tag = ScriptValueTape::Tag;
  auto malformed = [&] {
    failure = "an object that could not be read";
    return false;
  };
  Tag tag{};
  if (!tape.nextTag(tag)) return malformed();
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
      if (!tape.nextNumber(number)) return malformed();
      out = number;
      return true;
    }
    case Tag::text: {
      std::string text;
      if (!tape.nextText(text)) return malformed();
      out = std::move(text);
      return true;
    }
    case Tag::list: {
      std::size_t length = 0;
      if (!tape.nextCount(length)) return malformed();
      ScriptArray array;
      array.reserve(length);
      for (std::size_t i = 0; i < length; ++i) {
        if (!fromTape(ctx, tape, depth + 1, array.emplace_back(), failure)) return false;
      }
      out = std::move(array);
      return true;
    }
    case Tag::dictionary: {
      std::size_t count = 0;
      if (!tape.nextCount(count)) return malformed();
      ScriptDictionary dictionary;
      for (std::size_t i = 0; i < count; ++i) {
        std::string key;
        ScriptValue element;
        if (!tape.nextText(key)) return malformed();
        if (!fromTape(ctx, tape, depth + 1, element, failure)) return false;
        dictionary.insert_or_assign(std::move(key), std::move(element));
      }
      out = std::move(dictionary);
      return true;
    }
    case Tag::native: {
      JSValueRef value = tape.nextNative();
      if (!value) return malformed();
      return convert(ctx, value, depth, out, failure);
    }
  }
  return malformed();
}

bool convertObject(JSContextRef ctx, JSObjectRef object, int depth, ScriptValue& out,
                   std::string& failure) {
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
      return convertObject(ctx, const_cast<JSObjectRef>(value), depth, out, failure);
  }
  failure = "a value of an unknown kind";
  return false;
}

}  // namespace

bool toScriptValue(JSContextRef ctx, JSValueRef value, const ConversionContext& conversion,
                   ScriptValue& out, std::string& failure) {
  if (!JSValueIsObject(ctx, value)) return convert(ctx, value, 0, out, failure);
  ScriptValueTape tape;
  if (!tape.read(ctx, conversion.reader, value, failure)) return false;
  if (!fromTape(ctx, tape, 0, out, failure)) return false;
  if (tape.finished()) return true;
  failure = "an object that could not be read";
  return false;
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

JSValueRef toJSValue(JSContextRef ctx, const ScriptValue& value,
                     const ConversionContext& conversion, JSValueRef* exception) {
  const auto& storage = value.storage();
  if (std::holds_alternative<std::nullptr_t>(storage)) return JSValueMakeNull(ctx);
  if (const bool* b = std::get_if<bool>(&storage)) return JSValueMakeBoolean(ctx, *b);
  if (const auto* d = std::get_if<double>(&storage)) return JSValueMakeNumber(ctx, *d);
  constexpr std::int64_t kMaxSafeInteger = (std::int64_t{1} << 53) - 1;
  if (const auto* i = std::get_if<std::int64_t>(&storage);
      i && *i <= kMaxSafeInteger && *i >= -kMaxSafeInteger)
    return JSValueMakeNumber(ctx, static_cast<double>(*i));
  if (const auto* s = std::get_if<std::string>(&storage)) {
    JSString text(*s);
    return JSValueMakeString(ctx, text.get());
  }
  // The rest as the builder makes it: integers past 2^53 as BigInt, bytes as a Uint8Array.
  return buildScriptValue(ctx, conversion.builder, value, exception);
}

}  // namespace orvanta
