#pragma once
// Entry points that the JavaScriptCore library exports but whose header (JSContextRefPrivate.h)
// the GTK port does not install. Declared here exactly as that header declares them.

#include <JavaScriptCore/JavaScript.h>

extern "C" {
// Calls `function(promise, reason)` for each promise that is still rejected without a handler
// once the microtask queue has drained.
JS_EXPORT void JSGlobalContextSetUnhandledRejectionCallback(JSGlobalContextRef ctx,
                                                            JSObjectRef function,
                                                            JSValueRef* exception);

// Whether an exception also records the native frames under the script (on by default).
JS_EXPORT void JSGlobalContextSetIncludesNativeCallStackWhenReportingExceptions(
    JSGlobalContextRef ctx, bool includesNativeCallStack);
}
