#pragma once
// Script values to JavaScript values and back. JS thread only.

#include <JavaScriptCore/JavaScript.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ScriptHost/JSHandles.h"
#include "ScriptInterface/ScriptValue.h"

namespace orvanta {

// What the conversions need of the context: the reader and the builder, each made the first time
// an object needs it (a launch that passes none does not pay for compiling them), from built-ins
// taken when the context starts, so that a script that replaces built-ins first changes nothing.
class ConversionContext {
 public:
  // Takes the built-ins; before any script runs. False with *exception set on failure.
  bool start(JSContextRef ctx, JSValueRef* exception);
  // Each is null with *exception set when it could not be made; the next use tries again.
  JSObjectRef reader(JSContextRef ctx, JSValueRef* exception) const;
  JSObjectRef builder(JSContextRef ctx, JSValueRef* exception) const;
  // Before the context goes.
  void reset();

  // A string the script passed lately, by identity: the SQL text of a statement run row after row
  // is one string, passed again and again. Null when it is not one of them.
  const std::string* knownText(JSValueRef value) const;
  // Remembers a string once converted, if it is long enough to be worth it and short enough to
  // keep alive; it stays alive until pushed out. Not while a secret is converted: its copy
  // would outlive the call, unwiped.
  void rememberText(JSContextRef ctx, JSValueRef value, const std::string& utf8) const;
  class SecretScope {
   public:
    explicit SecretScope(const ConversionContext& conversion) : conversion_(conversion) {
      conversion_.remembering_ = false;
    }
    ~SecretScope() { conversion_.remembering_ = true; }
    SecretScope(const SecretScope&) = delete;
    SecretScope& operator=(const SecretScope&) = delete;

   private:
    const ConversionContext& conversion_;
  };
  // The engine's name for a property of a short result, made once.
  JSStringRef propertyName(std::string_view key) const;

 private:
  ProtectedValue intrinsics_;
  mutable ProtectedValue reader_, builder_;
  struct KnownText {
    ProtectedValue value;
    std::string utf8;
  };
  static constexpr std::size_t kKnownTexts = 8;
  mutable std::array<KnownText, kKnownTexts> knownTexts_;
  mutable std::size_t nextKnownText_ = 0;
  mutable bool remembering_ = true;
  static constexpr std::size_t kPropertyNames = 32;
  mutable std::vector<std::pair<std::string, JSString>> propertyNames_;
};

// Objects nested deeper than this (a cycle, in practice) are refused rather than followed.
inline constexpr int kMaxScriptValueDepth = 64;

// Converts a value the script passed. On failure returns false and sets `failure` to the kind of
// value that was refused ("a function"); it never describes the value itself, which may be a
// secret.
bool toScriptValue(JSContextRef ctx, JSValueRef value, const ConversionContext& conversion,
                   ScriptValue& out, std::string& failure);
// A call's arguments, in order, taking the engine's lock once for all of them. On failure sets
// `refused` to the position of the one refused, as well as `failure`. Of an argument whose bit is
// set in `secrets`, no text is remembered for later calls.
bool toScriptValues(JSContextRef ctx, std::size_t count, const JSValueRef values[],
                    const ConversionContext& conversion, std::uint64_t secrets, ScriptArray& out,
                    std::size_t& refused, std::string& failure);

// Whether every string and byte array in `value` is at most `limit` bytes long, so the engine can
// be asked to hold it.
bool fitsTheScript(const ScriptValue& value, std::size_t limit = kMaxScriptValueBytes);

// Makes the script's view of a native value. Returns null with *exception set when
// JavaScriptCore refused (out of memory).
JSValueRef toJSValue(JSContextRef ctx, const ScriptValue& value,
                     const ConversionContext& conversion, JSValueRef* exception);
// The same, taking the value apart where that saves a copy (a large byte array).
JSValueRef toJSValue(JSContextRef ctx, ScriptValue&& value, const ConversionContext& conversion,
                     JSValueRef* exception);

}  // namespace orvanta
