#pragma once
// Making the script's view of a native array or dictionary in one call into the engine: the other
// direction of ScriptValueReader. Native code writes the value as a tape (its structure and
// numbers in typed arrays, its strings as one text, each key once) and a script function builds
// the arrays and objects from it, where making objects is cheap; made property by property
// through the C API, each property would take and release the engine's lock. JS thread only.

#include <JavaScriptCore/JavaScript.h>

#include "ScriptInterface/ScriptValue.h"

namespace orvanta {

// Makes the builder from `intrinsics` (ConversionContext's built-ins); once per context. Returns
// null with *exception set on failure.
JSObjectRef makeScriptValueBuilder(JSContextRef ctx, JSObjectRef intrinsics,
                                   JSValueRef* exception);

// The script's view of `value`, an array or dictionary. Returns null with *exception set when
// JavaScriptCore refused (out of memory).
JSValueRef buildScriptValue(JSContextRef ctx, JSObjectRef builder, const ScriptValue& value,
                            JSValueRef* exception);
// The same, taking the value apart: a large byte array becomes the script's Uint8Array over its
// own buffer, without a copy.
JSValueRef buildScriptValue(JSContextRef ctx, JSObjectRef builder, ScriptValue&& value,
                            JSValueRef* exception);

}  // namespace orvanta
