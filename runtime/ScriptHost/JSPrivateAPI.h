#pragma once
// An entry point that the JavaScriptCore library exports but whose header (JSContextRefPrivate.h)
// the GTK port does not install. Declared here exactly as that header declares it.

#include <JavaScriptCore/JavaScript.h>

extern "C" {
// Calls `function(promise, reason)` for each promise that is still rejected without a handler
// once the microtask queue has drained.
JS_EXPORT void JSGlobalContextSetUnhandledRejectionCallback(JSGlobalContextRef ctx,
                                                            JSObjectRef function,
                                                            JSValueRef* exception);
}
