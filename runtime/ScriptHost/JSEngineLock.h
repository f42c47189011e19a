#pragma once
// The engine's lock, held across a run of C API calls. A native function runs with the lock
// dropped, and each C API call takes it and releases it again; that round trip (the thread's
// string table, its heap access, the stack bounds, on taking; the microtask and release checks on
// letting go) costs more than most of the calls themselves, so a conversion that makes dozens of
// them pays for the lock dozens of times. Held here, the calls inside only count it up and down.
//
// Hold it only while converting: never across a module's own work, since a thread that holds the
// lock also holds the heap, which the collector then has to wait for. JS thread only.

#include <JavaScriptCore/JavaScript.h>

namespace JSC {
class JSGlobalObject;
// The library exports this holder but installs no header for it; declared as the library
// declares it (one reference to the VM).
class JSLockHolder {
 public:
  JS_EXPORT explicit JSLockHolder(JSGlobalObject* globalObject);
  JS_EXPORT ~JSLockHolder();
  JSLockHolder(const JSLockHolder&) = delete;
  JSLockHolder& operator=(const JSLockHolder&) = delete;

 private:
  void* vm_;
  // Room to spare: should a library update grow the holder, its constructor still writes only
  // into this object.
  void* spare_[3];
};
}  // namespace JSC

namespace orvanta {

class JSEngineLock {
 public:
  // A context reference is the engine's global object, as the C API's own casts take it.
  explicit JSEngineLock(JSContextRef ctx)
      : holder_(reinterpret_cast<JSC::JSGlobalObject*>(const_cast<OpaqueJSContext*>(ctx))) {}

 private:
  JSC::JSLockHolder holder_;
};

}  // namespace orvanta
