#pragma once
// Script values to JavaScript values and back. JS thread only.

#include <JavaScriptCore/JavaScript.h>

#include <string>

#include "ScriptInterface/ScriptValue.h"

namespace orvanta {

// What the conversions need of the context, made once when the context starts.
struct ConversionContext {
  JSObjectRef reader = nullptr;   // from makeScriptValueReader
  JSObjectRef builder = nullptr;  // from makeScriptValueBuilder
};

// Objects nested deeper than this (a cycle, in practice) are refused rather than followed.
inline constexpr int kMaxScriptValueDepth = 64;

// Converts a value the script passed. On failure returns false and sets `failure` to the kind of
// value that was refused ("a function"); it never describes the value itself, which may be a
// secret.
bool toScriptValue(JSContextRef ctx, JSValueRef value, const ConversionContext& conversion,
                   ScriptValue& out, std::string& failure);

// Whether every string and byte array in `value` is at most `limit` bytes long, so the engine can
// be asked to hold it.
bool fitsTheScript(const ScriptValue& value, std::size_t limit = kMaxScriptValueBytes);

// Makes the script's view of a native value. Returns null with *exception set when
// JavaScriptCore refused (out of memory).
JSValueRef toJSValue(JSContextRef ctx, const ScriptValue& value,
                     const ConversionContext& conversion, JSValueRef* exception);

}  // namespace orvanta
