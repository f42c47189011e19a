#include "ScriptHost/ScriptValueBuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ScriptHost/JSHandles.h"

namespace orvanta {

namespace {

// Strings longer than this are made one at a time rather than copied into the text; so is any
// string once the text holds this much, which keeps it far from the engine's limit on one string.
constexpr std::size_t kLongText = std::size_t{1} << 16;
constexpr std::size_t kMaxText = std::size_t{1} << 28;

enum Tag : std::uint8_t {
  kNull = 0,
  kFalse = 1,
  kTrue = 2,
  kNumber = 3,      // the number follows
  kText = 4,        // its place in the text follows
  kList = 5,        // its length follows, then its elements
  kDictionary = 6,  // its count follows, then each key's number (and, the first time the key
                    // comes, its place in the text) and value
  kNative = 7,      // the next of the values made by native code
};

// Builds as the C API would, property by property: an assignment for each key, except
// "__proto__", which is defined, so the object keeps its prototype. Everything it calls comes
// from the intrinsics, taken from the context before any script ran.
const char* const kBuilderSource = R"JS((function (intrinsics) {
  'use strict';
  const substring = intrinsics.substring;
  const defineProperty = intrinsics.defineProperty;
  const NULL = 0, FALSE = 1, TRUE = 2, NUMBER = 3, TEXT = 4, LIST = 5, DICTIONARY = 6;

  return function build(tags, numbers, text, natives) {
    let t = 0, n = 0, native = 0, keyCount = 0;
    const keys = { __proto__: null };
    function next() {
      switch (tags[t++]) {
        case NULL: return null;
        case FALSE: return false;
        case TRUE: return true;
        case NUMBER: return numbers[n++];
        case TEXT: {
          const at = numbers[n++];
          return substring(text, at, at + numbers[n++]);
        }
        case LIST: {
          const length = numbers[n++];
          const array = [];
          for (let i = 0; i < length; i++) array[i] = next();
          return array;
        }
        case DICTIONARY: {
          const count = numbers[n++];
          const object = {};
          for (let i = 0; i < count; i++) {
            const k = numbers[n++];
            let key;
            if (k === keyCount) {
              const at = numbers[n++];
              key = substring(text, at, at + numbers[n++]);
              keys[keyCount++] = key;
            } else {
              key = keys[k];
            }
            const value = next();
            if (key === '__proto__') {
              defineProperty(object, key,
                             { __proto__: null, value, writable: true, enumerable: true, configurable: true });
            } else {
              object[key] = value;
            }
          }
          return object;
        }
        default:
          return natives[native++];
      }
    }
    return next();
  };
}))JS";

// The value written as the builder reads it. The text stays one byte a character while every
// string is ASCII, so the engine can keep it narrow.
class TapeWriter {
 public:
  // `takeBytes`: the value is the caller's to take apart, so a large byte array becomes the
  // script's without a copy.
  TapeWriter(JSContextRef ctx, JSObjectRef natives, bool takeBytes)
      : ctx_(ctx), natives_(natives), takeBytes_(takeBytes) {}

  bool write(const ScriptValue& value, JSValueRef* exception) {
    const auto& storage = value.storage();
    if (std::holds_alternative<std::nullptr_t>(storage)) {
      tags_.push_back(kNull);
    } else if (const bool* b = std::get_if<bool>(&storage)) {
      tags_.push_back(*b ? kTrue : kFalse);
    } else if (const auto* i = std::get_if<std::int64_t>(&storage)) {
      // Beyond 2^53 a number would round (a row id of 2^53 + 1 would read as 2^53).
      constexpr std::int64_t kMaxSafeInteger = (std::int64_t{1} << 53) - 1;
      if (*i > kMaxSafeInteger || *i < -kMaxSafeInteger)
        return native(JSBigIntCreateWithInt64(ctx_, *i, exception), exception);
      tags_.push_back(kNumber);
      numbers_.push_back(static_cast<double>(*i));
    } else if (const auto* d = std::get_if<double>(&storage)) {
      tags_.push_back(kNumber);
      numbers_.push_back(*d);
    } else if (const auto* s = std::get_if<std::string>(&storage)) {
      if (s->size() > kLongText || textSize() + s->size() > kMaxText) {
        JSString text(*s);
        return native(JSValueMakeString(ctx_, text.get()), exception);
      }
      tags_.push_back(kText);
      text(*s);
    } else if (const auto* bytes = std::get_if<ScriptBytes>(&storage)) {
      if (takeBytes_ && bytes->size() >= kAdoptedBytes)
        // The caller handed the value over (buildScriptValue's rvalue form), so it is not const.
        return native(adopt(std::move(const_cast<ScriptBytes&>(*bytes)), exception), exception);
      JSObjectRef array =
          JSObjectMakeTypedArray(ctx_, kJSTypedArrayTypeUint8Array, bytes->size(), exception);
      if (array && !*exception && !bytes->empty()) {
        void* target = JSObjectGetTypedArrayBytesPtr(ctx_, array, exception);
        if (!target || *exception) return false;
        std::memcpy(target, bytes->data(), bytes->size());
      }
      return native(array, exception);
    } else if (const auto* elements = std::get_if<ScriptArray>(&storage)) {
      tags_.push_back(kList);
      numbers_.push_back(static_cast<double>(elements->size()));
      for (const auto& element : *elements)
        if (!write(element, exception)) return false;
    } else if (const auto* dictionary = value.getIf<ScriptDictionary>()) {
      tags_.push_back(kDictionary);
      numbers_.push_back(static_cast<double>(dictionary->size()));
      for (const auto& [key, element] : *dictionary) {
        auto [known, added] = keys_.try_emplace(key, static_cast<double>(keys_.size()));
        numbers_.push_back(known->second);
        if (added) text(key);
        if (!write(element, exception)) return false;
      }
    } else {
      return write(value.as<ScriptRecords>(), exception);
    }
    return true;
  }

  // As a list of dictionaries, each key looked up once for all of them.
  bool write(const ScriptRecords& records, JSValueRef* exception) {
    tags_.push_back(kList);
    numbers_.push_back(static_cast<double>(records.count));
    const std::size_t width = records.keys.size();
    if (records.count == 0) return true;
    if (records.values.size() != width * records.count) {
      JSString reason("the result's records are malformed");
      *exception = JSValueMakeString(ctx_, reason.get());
      return false;
    }
    // Numbered as the first record meets them, as the builder numbers keys in the tape's order.
    std::vector<double> numbered(width);
    for (std::size_t r = 0; r < records.count; ++r) {
      tags_.push_back(kDictionary);
      numbers_.push_back(static_cast<double>(width));
      for (std::size_t k = 0; k < width; ++k) {
        if (r == 0) {
          auto [known, added] =
              keys_.try_emplace(records.keys[k], static_cast<double>(keys_.size()));
          numbered[k] = known->second;
          numbers_.push_back(numbered[k]);
          if (added) text(records.keys[k]);
        } else {
          numbers_.push_back(numbered[k]);
        }
        if (!write(records.at(r, k), exception)) return false;
      }
    }
    return true;
  }

  // The tape as the builder's arguments.
  bool finish(JSValueRef arguments[4], JSValueRef* exception) {
    // Only keys, which always go into the text, can take it this far; the engine would end the
    // process on a string this long.
    if (textSize() > 2 * kMaxText) {
      JSString reason("the result's keys are too long");
      *exception = JSValueMakeString(ctx_, reason.get());
      return false;
    }
    arguments[0] = typedArray(kJSTypedArrayTypeUint8Array, tags_.data(), tags_.size(), exception);
    if (!arguments[0]) return false;
    arguments[1] = typedArray(kJSTypedArrayTypeFloat64Array, numbers_.data(),
                              numbers_.size() * sizeof(double), exception);
    if (!arguments[1]) return false;
    JSString text;
    if (wide_) {
      text = JSString::adopt(JSStringCreateWithCharacters(
          reinterpret_cast<const JSChar*>(wideText_.data()), wideText_.size()));
    } else {
      text = JSString::adopt(JSStringCreateWithUTF8CString(asciiText_.c_str()));
    }
    arguments[2] = JSValueMakeString(ctx_, text.get());
    arguments[3] = natives_;
    return true;
  }

 private:
  std::size_t textSize() const { return wide_ ? wideText_.size() : asciiText_.size(); }

  // Writes where `utf8` is in the text, in UTF-16 units, and adds it there.
  void text(std::string_view utf8) {
    const std::size_t at = textSize();
    if (!wide_) {
      // NUL too moves the text to UTF-16: the C API reads the narrow text up to the first one.
      const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) {
        return static_cast<unsigned char>(c) - 1u < 0x7Fu;
      });
      if (ascii) {
        asciiText_.append(utf8);
        numbers_.push_back(static_cast<double>(at));
        numbers_.push_back(static_cast<double>(utf8.size()));
        return;
      }
      wide_ = true;
      wideText_.assign(asciiText_.begin(), asciiText_.end());
      asciiText_.clear();
    }
    appendUtf8AsUtf16(wideText_, utf8);
    numbers_.push_back(static_cast<double>(at));
    numbers_.push_back(static_cast<double>(wideText_.size() - at));
  }

  // Natives go into their holder as soon as they exist: a JSValueRef held only in heap memory is
  // invisible to the collector.
  bool native(JSValueRef value, JSValueRef* exception) {
    if (!value || *exception) return false;
    JSObjectSetPropertyAtIndex(ctx_, natives_, nativeCount_++, value, exception);
    if (*exception) return false;
    tags_.push_back(kNative);
    return true;
  }

  JSValueRef typedArray(JSTypedArrayType type, const void* data, std::size_t bytes,
                        JSValueRef* exception) {
    const std::size_t length =
        type == kJSTypedArrayTypeFloat64Array ? bytes / sizeof(double) : bytes;
    JSObjectRef array = JSObjectMakeTypedArray(ctx_, type, length, exception);
    if (!array || *exception) return nullptr;
    if (bytes) {
      void* target = JSObjectGetTypedArrayBytesPtr(ctx_, array, exception);
      if (!target || *exception) return nullptr;
      std::memcpy(target, data, bytes);
    }
    return array;
  }

  // Past this, handing the buffer itself over saves more than the allocation of its owner costs.
  static constexpr std::size_t kAdoptedBytes = 64 << 10;

  // A Uint8Array over the bytes' own buffer, which it keeps until the engine collects it.
  JSObjectRef adopt(ScriptBytes&& bytes, JSValueRef* exception) {
    auto owner = std::make_unique<ScriptBytes>(std::move(bytes));
    JSObjectRef array = JSObjectMakeTypedArrayWithBytesNoCopy(
        ctx_, kJSTypedArrayTypeUint8Array, owner->data(), owner->size(),
        [](void*, void* context) { delete static_cast<ScriptBytes*>(context); }, owner.get(),
        exception);
    if (array && !*exception) owner.release();
    return array;
  }

  JSContextRef ctx_;
  JSObjectRef natives_;
  const bool takeBytes_;
  unsigned nativeCount_ = 0;
  std::vector<std::uint8_t> tags_;
  std::vector<double> numbers_;
  bool wide_ = false;
  std::string asciiText_;
  std::u16string wideText_;
  std::unordered_map<std::string_view, double> keys_;  // views of keys in the value written
};

}  // namespace

JSObjectRef makeScriptValueBuilder(JSContextRef ctx, JSObjectRef intrinsics,
                                   JSValueRef* exception) {
  JSString source(kBuilderSource);
  JSValueRef factory = JSEvaluateScript(ctx, source.get(), nullptr, nullptr, 1, exception);
  if (!factory || *exception || !JSValueIsObject(ctx, factory)) return nullptr;
  JSValueRef arguments[] = {intrinsics};
  JSValueRef builder = JSObjectCallAsFunction(ctx, const_cast<JSObjectRef>(factory), nullptr, 1,
                                              arguments, exception);
  if (!builder || *exception || !JSValueIsObject(ctx, builder)) return nullptr;
  return const_cast<JSObjectRef>(builder);
}

namespace {

JSValueRef build(JSContextRef ctx, JSObjectRef builder, const ScriptValue& value, bool takeBytes,
                 JSValueRef* exception) {
  // Without a prototype, so that no setter a script put on Object.prototype sees the natives.
  JSObjectRef natives = JSObjectMake(ctx, nullptr, nullptr);
  JSObjectSetPrototype(ctx, natives, JSValueMakeNull(ctx));
  TapeWriter writer(ctx, natives, takeBytes);
  JSValueRef arguments[4] = {};
  if (!writer.write(value, exception) || !writer.finish(arguments, exception)) return nullptr;
  JSValueRef built = JSObjectCallAsFunction(ctx, builder, nullptr, 4, arguments, exception);
  return *exception ? nullptr : built;
}

}  // namespace

JSValueRef buildScriptValue(JSContextRef ctx, JSObjectRef builder, const ScriptValue& value,
                            JSValueRef* exception) {
  return build(ctx, builder, value, false, exception);
}

JSValueRef buildScriptValue(JSContextRef ctx, JSObjectRef builder, ScriptValue&& value,
                            JSValueRef* exception) {
  return build(ctx, builder, value, true, exception);
}

}  // namespace orvanta
