// The launch anchor: what the shell stands on at the least, one JavaScriptCore context that
// evaluates "1".
#include <JavaScriptCore/JavaScript.h>

int main(void) {
  JSGlobalContextRef ctx = JSGlobalContextCreate(NULL);
  JSStringRef source = JSStringCreateWithUTF8CString("1");
  JSValueRef exception = NULL;
  JSValueRef value = JSEvaluateScript(ctx, source, NULL, NULL, 1, &exception);
  JSStringRelease(source);
  const int ok = value && !exception && JSValueToNumber(ctx, value, NULL) == 1;
  JSGlobalContextRelease(ctx);
  return ok ? 0 : 1;
}
