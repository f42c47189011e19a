#pragma once
// The JavaScriptCore side of a ScriptRuntime. Internal to the script host.

#include <JavaScriptCore/JavaScript.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "ScriptHost/JSHandles.h"
#include "ScriptHost/ScriptInbox.h"
#include "ScriptHost/ScriptMemoryWatch.h"
#include "ScriptHost/ScriptRuntime.h"
#include "ScriptHost/ScriptValueConversion.h"
#include "ScriptHost/WebGlobals.h"
#include "ScriptInterface/NativeModuleHost.h"
#include "ScriptInterface/ScriptRunObserver.h"
#include "ScriptInterface/ScriptValue.h"
#include "SourceMap/BundleSourceMap.h"

namespace orvanta {

// Engine: the context and everything that touches it. Every member function runs on the JS
// thread, which the entry points assert; construction and destruction happen on the owner's
// thread and touch no JavaScriptCore state.
class ScriptEngine : public std::enable_shared_from_this<ScriptEngine> {
 public:
  ScriptEngine(DispatchQueue& queue, std::shared_ptr<ScriptInbox> inbox,
               ScriptRuntime::Options options)
      : queue_(queue),
        inbox_(std::move(inbox)),
        modules_(std::move(options.modules)),
        initialURL_(std::move(options.initialURL)),
        onExit_(std::move(options.onExit)),
        onMemoryCap_(std::move(options.onMemoryCap)),
        renderUI_(std::move(options.renderUI)),
        observer_(std::move(options.observer)),
        verbose_(options.verbose),
        memoryWatch_(options.memoryLimitBytes) {}
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  void start();
  ScriptRuntime::LoadResult load(std::shared_ptr<const std::string> source,
                                 const std::string& sourceURL, const std::string& applicationName,
                                 const ScriptValue& props);
  void drainInbox();
  void fireTimer(double id);
  void teardown();
  // Whether the script passed its memory cap. Any thread.
  bool memoryCapPassed() const { return memoryWatch_.exceeded(); }

  // One write per line, so lines from the JS thread and the main thread do not interleave.
  static void writeLine(std::FILE* stream, std::string text);

 private:
  struct NativeCall;
  using NativeMethod = JSValueRef (ScriptEngine::*)(const NativeCall&);
  // What a native function object carries: the engine, the member that implements it and, for a
  // module function, which one. Owned by bindings_, whose elements never move.
  struct Binding {
    ScriptEngine* engine;
    NativeMethod method;
    std::uint32_t module = 0;
    std::uint32_t function = 0;
    std::uint64_t secretArguments = 0;  // as the module function's description has them
  };
  struct NativeCall {
    JSContextRef ctx;
    std::size_t argc;
    const JSValueRef* argv;
    JSValueRef* exception;
    const Binding& binding;
    JSValueRef arg(std::size_t i) const { return i < argc ? argv[i] : JSValueMakeUndefined(ctx); }
  };
  // A module call waiting for its settlement. Slots are reused; the generation in the call's id
  // tells a stale or repeated settlement from the current one. The call's resolve and reject
  // functions are the prelude's, kept by slot: the script's side makes the promise and keeps them,
  // so a call costs no engine calls for that, and a settlement is one call of the settle hook.
  struct PendingCall {
    std::uint32_t generation = 0;
    bool pending = false;
  };

  static JSValueRef callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef thisObject,
                               std::size_t argc, const JSValueRef argv[], JSValueRef* exception);

  // On in every build, like the platform's main-thread checks: JavaScriptCore used from another
  // thread corrupts the engine's heap somewhere far from the call that did it.
  void assertOnJSThread(const char* where) const {
    if (queue_.isCurrent()) return;
    std::fprintf(stderr, "Script host: %s must run on the JS thread\n", where);
    std::abort();
  }

  JSObjectRef makeNativeFunction(NativeMethod method, std::uint32_t module = 0,
                                 std::uint32_t function = 0, std::uint64_t secretArguments = 0);
  bool setProperty(JSObjectRef object, std::string_view name, JSValueRef value);
  JSValueRef property(JSObjectRef object, std::string_view name);
  std::string toString(JSContextRef ctx, JSValueRef value);
  JSObjectRef makeError(JSContextRef ctx, const std::string& code, const std::string& message);
  JSValueRef throwTypeError(const NativeCall& call, const std::string& message);
  JSValueRef throwExitSignal(const NativeCall& call);
  std::string qualifiedName(std::uint32_t module, std::uint32_t function) const;

  // Calls a prelude hook; an exception that escapes it is reported as coming from `where`.
  JSValueRef callHook(const ProtectedValue& hook, std::size_t argc, const JSValueRef argv[],
                      const char* where);
  // After the script has run: past its memory cap nothing more of it runs.
  void checkMemory() {
    if (memoryWatch_.exceeded()) exited_ = true;
  }
  // On the watch's thread, once the cap is passed.
  void memoryCapPassedNow();
  // Reports an exception that escaped a script callback, unless it is the exit signal.
  void handleException(JSValueRef exception, const std::string& where);
  // Prints the failure and tells the observer; `endsRunWith` nonzero also ends the run.
  void reportFailure(const std::string& where, JSValueRef exception, int endsRunWith);
  // The error's description with its stack, mapped through the bundle's source map.
  std::string describeException(JSValueRef exception);
  // The description of an exception the bundle's evaluation ended with: a syntax error with its
  // place, a module syntax with what to do instead.
  std::string describeLoadFailure(JSValueRef exception);
  std::optional<std::size_t> syntaxErrorColumn(const std::string& message, std::size_t line) const;
  // Writes a line and hands it to the observer.
  void emitLine(std::FILE* stream, std::string text);

  // Takes a slot for a call whose promise the prelude makes; its id, and the slot for the script.
  std::uint64_t addCall();
  // Frees the slot of a call that failed before the script kept its functions: nothing is settled.
  void dropCall(std::uint64_t id);
  static JSValueRef slotNumber(JSContextRef ctx, std::uint64_t id) {
    return JSValueMakeNumber(ctx, static_cast<double>(static_cast<std::uint32_t>(id)));
  }
  void settleCall(std::uint64_t id, ScriptSettlement settlement);
  static ScriptSettlement valueTooLarge();
  void handle(EventMessage& message);
  void handle(URLMessage& message);
  void handle(PressMessage& message);

  // Native primitives handed to the prelude.
  JSValueRef nativePrint(const NativeCall& call);
  JSValueRef nativeReport(const NativeCall& call);
  JSValueRef nativeSchedule(const NativeCall& call);
  JSValueRef nativeExit(const NativeCall& call);
  JSValueRef nativeRenderUI(const NativeCall& call);
  JSValueRef nativeUnhandledRejection(const NativeCall& call);
  JSValueRef nativeStarted(const NativeCall& call);
  JSValueRef nativeStartFailed(const NativeCall& call);
  // Settles batch_[from, to), all settlements, entering the engine once for every few dozen of
  // them: the script's reactions run after the last of each.
  void settleRun(std::size_t from, std::size_t to);
  // Frees the call's slot; false when the settlement is stale or repeated, or the script exited.
  bool takeCall(std::uint64_t id);
  // How settleMany gets a settlement: a kind and a number for a primitive, or a value (or the
  // error) that the caller passes beside them.
  void encodeSettlement(ScriptSettlement settlement, double& kind, double& number,
                        JSValueRef& value);
  JSValueRef nativeModuleFunction(const NativeCall& call);
  // A synchronous module function: its result is returned, its error thrown.
  JSValueRef nativeSyncModuleFunction(const NativeCall& call);
  // Converts the call's arguments into `arguments`; on failure returns the error to hand the
  // script, naming the function and the argument.
  JSObjectRef convertArguments(const NativeCall& call, ScriptArray& arguments);

  DispatchQueue& queue_;  // the JS thread's queue; every task that reaches this engine runs on it
  const std::shared_ptr<ScriptInbox> inbox_;
  const std::shared_ptr<NativeModuleHost> modules_;
  const std::optional<std::string> initialURL_;
  const std::function<void(int)> onExit_;
  const std::function<void(const std::string&)> onMemoryCap_;
  const decltype(ScriptRuntime::Options::renderUI) renderUI_;
  const std::weak_ptr<ScriptRunObserver> observer_;
  const bool verbose_;
  ScriptMemoryWatch memoryWatch_;

  JSClassRef functionClass_ = nullptr;
  JSGlobalContextRef ctx_ = nullptr;
  std::deque<Binding> bindings_;
  JSString codeName_, lineName_;
  ConversionContext conversion_;
  ProtectedValue functionPrototype_, typeErrorConstructor_;
  ProtectedValue exitSignal_;
  ProtectedValue dispatchEvent_, dispatchURL_, dispatchPress_, fireTimer_, runApplication_,
      describeError_, settle_, settleMany_;
  WebGlobals webGlobals_;
  std::vector<PendingCall> calls_;
  std::vector<std::uint32_t> freeCalls_;
  std::vector<ScriptMessage> batch_;
  std::string startFailure_;
  std::string applicationName_;
  std::string sourceURL_;
  std::optional<BundleSourceMap> sourceMap_;
  std::shared_ptr<const std::string> bundleSource_;  // while it loads, for a syntax error's place
  // While the bundle and the application's start run, host.exit only records its code: an
  // exception they end with still wins over an exit a microtask made before it was seen.
  bool loading_ = false;
  std::optional<int> pendingExit_;
  bool startFailed_ = false;
  bool startSettled_ = false;
  bool started_ = false;
  bool exited_ = false;   // host.exit was called: nothing of the script runs any more
  std::atomic<bool> exitCalled_{false};  // host.exit was called; read by the memory watch
  bool stopped_ = false;  // torn down: the context is gone
};

}  // namespace orvanta
