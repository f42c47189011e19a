#include "ScriptHost/ScriptRuntime.h"

#include <JavaScriptCore/JavaScript.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <variant>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "ScriptHost/JSHandles.h"
#include "ScriptHost/JSPrivateAPI.h"
#include "ScriptHost/LinkingHandler.h"
#include "ScriptHost/ScriptPrelude.h"
#include "ScriptHost/ScriptValueConversion.h"
#include "UIKit/UIApplication.h"

namespace orvanta {

namespace {

// One write per line, so lines from the JS thread and the main thread do not interleave.
void writeLine(std::FILE* stream, std::string text) {
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Inbox: what other threads leave for the JS thread.

struct SettlementMessage {
  std::uint64_t call;
  ScriptSettlement settlement;
};
struct EventMessage {
  std::string module;
  std::string event;
  ScriptValue body;
};
struct URLMessage {
  std::string url;
};
using ScriptMessage = std::variant<SettlementMessage, EventMessage, URLMessage>;

// Settlements, events and URLs from any thread. Only the message that finds the inbox empty posts
// a drain to the JS queue, so a burst of settlements costs one wake-up and one queue item.
class ScriptInbox {
 public:
  void open(std::shared_ptr<DispatchQueue> queue, std::function<void()> drain) {
    std::lock_guard lock(mutex_);
    queue_ = std::move(queue);
    drain_ = std::move(drain);
  }

  // False once closed; the message is dropped.
  bool post(ScriptMessage message) {
    std::lock_guard lock(mutex_);
    if (!queue_) return false;
    messages_.push_back(std::move(message));
    if (!drainPosted_) {
      drainPosted_ = true;
      queue_->async(drain_);
    }
    return true;
  }

  // JS thread. `into` must be empty; it leaves its capacity behind for the next batch.
  void take(std::vector<ScriptMessage>& into) {
    std::lock_guard lock(mutex_);
    into.swap(messages_);
    drainPosted_ = false;
  }

  void close() {
    std::shared_ptr<DispatchQueue> queue;
    std::function<void()> drain;
    std::vector<ScriptMessage> messages;
    {
      std::lock_guard lock(mutex_);
      queue = std::move(queue_);
      drain = std::move(drain_);
      messages.swap(messages_);
    }
    // Released outside the lock: they may hold the last references to module objects.
  }

 private:
  std::mutex mutex_;                      // guards everything below
  std::shared_ptr<DispatchQueue> queue_;  // null once closed
  std::function<void()> drain_;
  std::vector<ScriptMessage> messages_;
  bool drainPosted_ = false;
};

// ---------------------------------------------------------------------------------------------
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
        verbose_(options.verbose) {}
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  void start();
  ScriptRuntime::LoadResult load(const std::string& source, const std::string& sourceURL,
                                 const std::string& applicationName, const ScriptValue& props);
  void drainInbox();
  void fireTimer(double id);
  void teardown();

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
  // tells a stale or repeated settlement from the current one.
  struct PendingCall {
    ProtectedValue resolve;
    ProtectedValue reject;
    std::uint32_t generation = 0;
  };

  static JSValueRef callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef thisObject,
                               std::size_t argc, const JSValueRef argv[], JSValueRef* exception);

  void assertOnJSThread(const char* where) const {
#ifndef NDEBUG
    if (!queue_.isCurrent()) {
      std::fprintf(stderr, "Script host: %s must run on the JS thread\n", where);
      std::abort();
    }
#else
    (void)where;
#endif
  }

  JSObjectRef makeNativeFunction(NativeMethod method, std::uint32_t module = 0,
                                 std::uint32_t function = 0);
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
  // Reports an exception that escaped a script callback, unless it is the exit signal.
  void handleException(JSValueRef exception, const std::string& where);
  std::string describeException(JSValueRef exception);

  std::uint64_t addCall(JSContextRef ctx, JSObjectRef resolve, JSObjectRef reject);
  void settleCall(std::uint64_t id, ScriptSettlement settlement);
  void handle(EventMessage& message);
  void handle(URLMessage& message);

  // Native primitives handed to the prelude.
  JSValueRef nativePrint(const NativeCall& call);
  JSValueRef nativeReport(const NativeCall& call);
  JSValueRef nativeSchedule(const NativeCall& call);
  JSValueRef nativeExit(const NativeCall& call);
  JSValueRef nativeUnhandledRejection(const NativeCall& call);
  JSValueRef nativeModuleFunction(const NativeCall& call);

  DispatchQueue& queue_;  // the JS thread's queue; every task that reaches this engine runs on it
  const std::shared_ptr<ScriptInbox> inbox_;
  const std::shared_ptr<NativeModuleHost> modules_;
  const std::optional<std::string> initialURL_;
  const std::function<void(int)> onExit_;
  const bool verbose_;

  JSClassRef functionClass_ = nullptr;
  JSGlobalContextRef ctx_ = nullptr;
  std::deque<Binding> bindings_;
  JSString lengthName_, codeName_, lineName_;
  ConversionContext conversion_;
  ProtectedValue objectPrototype_, functionPrototype_, typeErrorConstructor_;
  ProtectedValue exitSignal_;
  ProtectedValue dispatchEvent_, dispatchURL_, fireTimer_, runApplication_, describeError_,
      defineOwnProperty_;
  std::vector<PendingCall> calls_;
  std::vector<std::uint32_t> freeCalls_;
  std::vector<ScriptMessage> batch_;
  std::string startFailure_;
  bool started_ = false;
  bool exited_ = false;   // host.exit was called: nothing of the script runs any more
  bool stopped_ = false;  // torn down: the context is gone
};

JSValueRef ScriptEngine::callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef,
                                    std::size_t argc, const JSValueRef argv[],
                                    JSValueRef* exception) {
  const auto* binding = static_cast<const Binding*>(JSObjectGetPrivate(function));
  if (!binding) return JSValueMakeUndefined(ctx);
  ScriptEngine& engine = *binding->engine;
  // No C++ exception may unwind through JavaScriptCore's frames.
  try {
    JSValueRef result = (engine.*binding->method)(NativeCall{ctx, argc, argv, exception, *binding});
    return result ? result : JSValueMakeUndefined(ctx);
  } catch (...) {
    *exception = engine.makeError(ctx, "ERR_INTERNAL", "The script host failed in a native call");
  }
  return JSValueMakeUndefined(ctx);
}

JSObjectRef ScriptEngine::makeNativeFunction(NativeMethod method, std::uint32_t module,
                                             std::uint32_t function) {
  bindings_.push_back(Binding{this, method, module, function});
  JSObjectRef object = JSObjectMake(ctx_, functionClass_, &bindings_.back());
  // So that call, apply and bind work on it as on any function.
  JSObjectSetPrototype(ctx_, object, functionPrototype_.get());
  return object;
}

bool ScriptEngine::setProperty(JSObjectRef object, std::string_view name, JSValueRef value) {
  JSString key(name);
  JSValueRef exception = nullptr;
  JSObjectSetProperty(ctx_, object, key.get(), value, kJSPropertyAttributeNone, &exception);
  return exception == nullptr;
}

JSValueRef ScriptEngine::property(JSObjectRef object, std::string_view name) {
  JSString key(name);
  JSValueRef exception = nullptr;
  JSValueRef value = JSObjectGetProperty(ctx_, object, key.get(), &exception);
  return exception ? nullptr : value;
}

std::string ScriptEngine::toString(JSContextRef ctx, JSValueRef value) {
  JSValueRef exception = nullptr;
  JSString text = JSString::adopt(JSValueToStringCopy(ctx, value, &exception));
  if (exception || !text) return "[a value that cannot be shown]";
  return text.utf8();
}

JSObjectRef ScriptEngine::makeError(JSContextRef ctx, const std::string& code,
                                    const std::string& message) {
  JSString text(message);
  JSValueRef argument = JSValueMakeString(ctx, text.get());
  JSValueRef exception = nullptr;
  JSObjectRef error = JSObjectMakeError(ctx, 1, &argument, &exception);
  if (!error || exception) return JSObjectMake(ctx, nullptr, nullptr);
  JSString codeText(code);
  JSObjectSetProperty(ctx, error, codeName_.get(), JSValueMakeString(ctx, codeText.get()),
                      kJSPropertyAttributeNone, &exception);
  return error;
}

JSValueRef ScriptEngine::throwTypeError(const NativeCall& call, const std::string& message) {
  JSString text(message);
  JSValueRef argument = JSValueMakeString(call.ctx, text.get());
  JSValueRef exception = nullptr;
  JSObjectRef error =
      JSObjectCallAsConstructor(call.ctx, typeErrorConstructor_.object(), 1, &argument, &exception);
  *call.exception = exception ? exception : error;
  return nullptr;
}

JSValueRef ScriptEngine::throwExitSignal(const NativeCall& call) {
  *call.exception = exitSignal_.get();
  return nullptr;
}

std::string ScriptEngine::qualifiedName(std::uint32_t module, std::uint32_t function) const {
  const auto& description = modules_->modules()[module];
  return description.name + "." + description.functions[function];
}

// ---- start, load, stop ----

void ScriptEngine::start() {
  assertOnJSThread("ScriptEngine::start");
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "NativeFunction";
  definition.callAsFunction = &ScriptEngine::callNative;
  functionClass_ = JSClassCreate(&definition);
  ctx_ = JSGlobalContextCreate(nullptr);
  JSGlobalContextSetName(ctx_, JSString("Orvanta").get());
  lengthName_ = JSString("length");
  codeName_ = JSString("code");
  lineName_ = JSString("line");

  auto fail = [&](JSValueRef exception) {
    startFailure_ = "cannot start the script host: " +
                    (exception ? toString(ctx_, exception) : std::string("setup failed"));
  };

  JSValueRef exception = nullptr;
  JSString builtinsSource("[Object.prototype, Function.prototype, TypeError]");
  JSValueRef builtins =
      JSEvaluateScript(ctx_, builtinsSource.get(), nullptr, nullptr, 1, &exception);
  if (exception || !builtins) return fail(exception);
  auto builtinsObject = const_cast<JSObjectRef>(builtins);
  objectPrototype_ =
      ProtectedValue(ctx_, JSObjectGetPropertyAtIndex(ctx_, builtinsObject, 0, nullptr));
  functionPrototype_ =
      ProtectedValue(ctx_, JSObjectGetPropertyAtIndex(ctx_, builtinsObject, 1, nullptr));
  typeErrorConstructor_ =
      ProtectedValue(ctx_, JSObjectGetPropertyAtIndex(ctx_, builtinsObject, 2, nullptr));
  exitSignal_ = ProtectedValue(ctx_, JSObjectMake(ctx_, nullptr, nullptr));

  JSObjectRef native = JSObjectMake(ctx_, nullptr, nullptr);
  bool ok = setProperty(native, "print", makeNativeFunction(&ScriptEngine::nativePrint)) &&
            setProperty(native, "report", makeNativeFunction(&ScriptEngine::nativeReport)) &&
            setProperty(native, "schedule", makeNativeFunction(&ScriptEngine::nativeSchedule)) &&
            setProperty(native, "exit", makeNativeFunction(&ScriptEngine::nativeExit));
  if (!ok) return fail(nullptr);

  JSObjectRef table = JSObjectMakeArray(ctx_, 0, nullptr, &exception);
  if (exception || !table) return fail(exception);
  if (modules_) {
    const auto& descriptions = modules_->modules();
    for (std::uint32_t m = 0; m < descriptions.size(); ++m) {
      JSObjectRef functions = JSObjectMake(ctx_, nullptr, nullptr);
      for (std::uint32_t f = 0; f < descriptions[m].functions.size(); ++f) {
        JSObjectRef function = makeNativeFunction(&ScriptEngine::nativeModuleFunction, m, f);
        ok = ok && setProperty(functions, descriptions[m].functions[f], function);
      }
      JSString name(descriptions[m].name);
      JSObjectRef entry = JSObjectMakeArray(ctx_, 0, nullptr, &exception);
      if (exception || !entry || !ok) return fail(exception);
      JSObjectSetPropertyAtIndex(ctx_, entry, 0, JSValueMakeString(ctx_, name.get()), &exception);
      JSObjectSetPropertyAtIndex(ctx_, entry, 1, functions, &exception);
      JSObjectSetPropertyAtIndex(ctx_, table, m, entry, &exception);
      if (exception) return fail(exception);
    }
  }

  JSString preludeSource(kScriptPreludeSource);
  JSString preludeURL(kScriptPreludeURL);
  JSValueRef prelude =
      JSEvaluateScript(ctx_, preludeSource.get(), nullptr, preludeURL.get(), 1, &exception);
  if (exception || !prelude || !JSValueIsObject(ctx_, prelude)) return fail(exception);
  JSValueRef initialURL = JSValueMakeNull(ctx_);
  JSString initialURLText(initialURL_.value_or(""));
  if (initialURL_) initialURL = JSValueMakeString(ctx_, initialURLText.get());
  JSValueRef preludeArguments[] = {native, table, initialURL};
  JSValueRef hooks = JSObjectCallAsFunction(ctx_, const_cast<JSObjectRef>(prelude), nullptr, 3,
                                            preludeArguments, &exception);
  if (exception || !hooks || !JSValueIsObject(ctx_, hooks)) return fail(exception);
  auto hooksObject = const_cast<JSObjectRef>(hooks);
  struct HookSlot {
    const char* name;
    ProtectedValue* slot;
  };
  const HookSlot slots[] = {
      {"dispatchEvent", &dispatchEvent_}, {"dispatchURL", &dispatchURL_},
      {"fireTimer", &fireTimer_},         {"runApplication", &runApplication_},
      {"describeError", &describeError_}, {"defineOwnProperty", &defineOwnProperty_}};
  for (const auto& [name, slot] : slots) {
    JSValueRef hook = property(hooksObject, name);
    if (!hook || !JSValueIsObject(ctx_, hook)) return fail(nullptr);
    *slot = ProtectedValue(ctx_, hook);
  }

  conversion_.objectPrototype = objectPrototype_.get();
  conversion_.defineOwnProperty = defineOwnProperty_.object();
  conversion_.lengthName = lengthName_.get();

  JSGlobalContextSetUnhandledRejectionCallback(
      ctx_, makeNativeFunction(&ScriptEngine::nativeUnhandledRejection), &exception);
  if (exception) return fail(exception);
  started_ = true;
}

ScriptRuntime::LoadResult ScriptEngine::load(const std::string& source,
                                             const std::string& sourceURL,
                                             const std::string& applicationName,
                                             const ScriptValue& props) {
  using Status = ScriptRuntime::LoadResult::Status;
  assertOnJSThread("ScriptEngine::load");
  if (stopped_) return {Status::failed, "Orvanta: the script host has stopped"};
  if (!started_) return {Status::failed, "Orvanta: " + startFailure_};
  if (exited_) return {Status::exited, {}};
  if (verbose_) writeLine(stderr, "Orvanta: running bundle " + sourceURL);

  JSString script(source);
  JSString url(sourceURL);
  JSValueRef exception = nullptr;
  JSEvaluateScript(ctx_, script.get(), nullptr, url.get(), 1, &exception);
  if (exited_ || exception == exitSignal_.get()) return {Status::exited, {}};
  if (exception) {
    std::string message = toString(ctx_, exception);
    if (JSValueIsObject(ctx_, exception)) {
      JSValueRef line =
          JSObjectGetProperty(ctx_, const_cast<JSObjectRef>(exception), lineName_.get(), nullptr);
      if (line && JSValueIsNumber(ctx_, line))
        message += " (line " +
                   std::to_string(static_cast<long>(JSValueToNumber(ctx_, line, nullptr))) + ")";
    }
    return {Status::failed, "Orvanta: cannot load bundle " + sourceURL + ": " + message};
  }

  JSValueRef propsValue = toJSValue(ctx_, props, conversion_, &exception);
  if (!propsValue) return {Status::failed, "Orvanta: cannot pass the launch options to the script"};
  JSString name(applicationName);
  JSValueRef arguments[] = {JSValueMakeString(ctx_, name.get()), propsValue};
  JSValueRef registered = callHook(runApplication_, 2, arguments, "the application");
  if (exited_) return {Status::exited, {}};
  if (!registered || !JSValueToBoolean(ctx_, registered)) {
    return {Status::failed, "Orvanta: the bundle " + sourceURL +
                                " does not register the application \"" + applicationName + "\""};
  }
  if (verbose_) writeLine(stderr, "Orvanta: application \"" + applicationName + "\" started");
  return {Status::ran, {}};
}

void ScriptEngine::teardown() {
  assertOnJSThread("ScriptEngine::teardown");
  if (stopped_) return;
  stopped_ = true;
  // Everything protected goes before the context does.
  calls_.clear();
  freeCalls_.clear();
  batch_.clear();
  for (ProtectedValue* value : {&objectPrototype_, &functionPrototype_, &typeErrorConstructor_,
                                &exitSignal_, &dispatchEvent_, &dispatchURL_, &fireTimer_,
                                &runApplication_, &describeError_, &defineOwnProperty_})
    value->reset();
  conversion_ = {};
  lengthName_.reset();
  codeName_.reset();
  lineName_.reset();
  if (ctx_) JSGlobalContextRelease(std::exchange(ctx_, nullptr));
  if (functionClass_) JSClassRelease(std::exchange(functionClass_, nullptr));
  // No script runs any more, so nothing can reach a binding.
  bindings_.clear();
}

// ---- callbacks into the script ----

JSValueRef ScriptEngine::callHook(const ProtectedValue& hook, std::size_t argc,
                                  const JSValueRef argv[], const char* where) {
  JSValueRef exception = nullptr;
  JSValueRef result = JSObjectCallAsFunction(ctx_, hook.object(), nullptr, argc, argv, &exception);
  if (exception) {
    handleException(exception, where);
    return nullptr;
  }
  return result;
}

void ScriptEngine::handleException(JSValueRef exception, const std::string& where) {
  if (exited_ || exception == exitSignal_.get()) return;
  writeLine(stderr,
            "Orvanta: uncaught exception in " + where + ": " + describeException(exception));
}

std::string ScriptEngine::describeException(JSValueRef exception) {
  if (describeError_) {
    JSValueRef failure = nullptr;
    JSValueRef text =
        JSObjectCallAsFunction(ctx_, describeError_.object(), nullptr, 1, &exception, &failure);
    if (!failure && text && JSValueIsString(ctx_, text)) return toString(ctx_, text);
  }
  return toString(ctx_, exception);
}

void ScriptEngine::drainInbox() {
  assertOnJSThread("ScriptEngine::drainInbox");
  if (stopped_) return;
  inbox_->take(batch_);
  for (auto& message : batch_) {
    if (stopped_) break;
    std::visit(Overloaded{
                   [&](SettlementMessage& m) { settleCall(m.call, std::move(m.settlement)); },
                   [&](EventMessage& m) { handle(m); },
                   [&](URLMessage& m) { handle(m); },
               },
               message);
  }
  batch_.clear();
}

void ScriptEngine::handle(EventMessage& message) {
  if (exited_) return;
  JSValueRef exception = nullptr;
  JSValueRef body = toJSValue(ctx_, message.body, conversion_, &exception);
  if (!body) return;
  JSString module(message.module);
  JSString event(message.event);
  JSValueRef arguments[] = {JSValueMakeString(ctx_, module.get()),
                            JSValueMakeString(ctx_, event.get()), body};
  callHook(dispatchEvent_, 3, arguments, "an event listener");
}

void ScriptEngine::handle(URLMessage& message) {
  if (exited_) return;
  JSString url(message.url);
  JSValueRef argument = JSValueMakeString(ctx_, url.get());
  callHook(dispatchURL_, 1, &argument, "a linking listener");
}

void ScriptEngine::fireTimer(double id) {
  assertOnJSThread("ScriptEngine::fireTimer");
  if (stopped_ || exited_) return;
  JSValueRef argument = JSValueMakeNumber(ctx_, id);
  callHook(fireTimer_, 1, &argument, "a timer");
}

// ---- module calls ----

std::uint64_t ScriptEngine::addCall(JSContextRef ctx, JSObjectRef resolve, JSObjectRef reject) {
  std::uint32_t index;
  if (!freeCalls_.empty()) {
    index = freeCalls_.back();
    freeCalls_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(calls_.size());
    calls_.emplace_back();
  }
  PendingCall& call = calls_[index];
  call.resolve = ProtectedValue(ctx, resolve);
  call.reject = ProtectedValue(ctx, reject);
  return (static_cast<std::uint64_t>(call.generation) << 32) | index;
}

void ScriptEngine::settleCall(std::uint64_t id, ScriptSettlement settlement) {
  const auto index = static_cast<std::uint32_t>(id);
  const auto generation = static_cast<std::uint32_t>(id >> 32);
  if (index >= calls_.size()) return;
  PendingCall& call = calls_[index];
  if (call.generation != generation || !call.resolve) return;
  ProtectedValue resolve = std::move(call.resolve);
  ProtectedValue reject = std::move(call.reject);
  ++call.generation;
  freeCalls_.push_back(index);
  if (exited_) return;

  JSValueRef exception = nullptr;
  if (settlement.fulfilled) {
    JSValueRef value = toJSValue(ctx_, settlement.value, conversion_, &exception);
    if (value) {
      JSObjectCallAsFunction(ctx_, resolve.object(), nullptr, 1, &value, &exception);
      return;
    }
    settlement.error = {"ERR_INTERNAL", "The result could not be passed to the script"};
    exception = nullptr;
  }
  JSValueRef error = makeError(ctx_, settlement.error.code, settlement.error.message);
  JSObjectCallAsFunction(ctx_, reject.object(), nullptr, 1, &error, &exception);
}

JSValueRef ScriptEngine::nativeModuleFunction(const NativeCall& call) {
  if (exited_) return throwExitSignal(call);
  JSObjectRef resolve = nullptr;
  JSObjectRef reject = nullptr;
  JSObjectRef promise = JSObjectMakeDeferredPromise(call.ctx, &resolve, &reject, call.exception);
  if (!promise || *call.exception) return nullptr;

  ScriptArray arguments;
  arguments.reserve(call.argc);
  std::string failure;
  for (std::size_t i = 0; i < call.argc; ++i) {
    ScriptValue value;
    if (!toScriptValue(call.ctx, call.argv[i], conversion_, value, failure)) {
      JSValueRef error = makeError(call.ctx, "ERR_INVALID_ARGUMENT",
                                   qualifiedName(call.binding.module, call.binding.function) +
                                       ": argument " + std::to_string(i + 1) + " is or contains " +
                                       failure + ", which cannot be passed to native code");
      JSValueRef ignored = nullptr;
      JSObjectCallAsFunction(call.ctx, reject, nullptr, 1, &error, &ignored);
      return promise;
    }
    arguments.push_back(std::move(value));
  }

  const std::uint64_t id = addCall(call.ctx, resolve, reject);
  try {
    modules_->call(call.binding.module, call.binding.function, std::move(arguments),
                   [inbox = inbox_, id](ScriptSettlement settlement) {
                     inbox->post(SettlementMessage{id, std::move(settlement)});
                   });
  } catch (...) {
    // The host settles through the callback; one that throws instead still ends the call. A
    // settlement it made before throwing wins: this one then finds the slot taken.
    settleCall(id, ScriptSettlement{
                       false,
                       {},
                       {"ERR_INTERNAL", qualifiedName(call.binding.module, call.binding.function) +
                                            " could not be started"}});
  }
  return promise;
}

// ---- primitives for the prelude ----

JSValueRef ScriptEngine::nativePrint(const NativeCall& call) {
  if (exited_) return throwExitSignal(call);
  const bool toStandardError = JSValueToBoolean(call.ctx, call.arg(0));
  writeLine(toStandardError ? stderr : stdout, toString(call.ctx, call.arg(1)));
  return nullptr;
}

JSValueRef ScriptEngine::nativeReport(const NativeCall& call) {
  // Once the script has exited, the signal keeps unwinding past the script's own catch blocks.
  if (exited_ || call.arg(0) == exitSignal_.get()) return throwExitSignal(call);
  handleException(call.arg(0), toString(call.ctx, call.arg(1)));
  return nullptr;
}

JSValueRef ScriptEngine::nativeSchedule(const NativeCall& call) {
  if (exited_) return throwExitSignal(call);
  const double id = JSValueToNumber(call.ctx, call.arg(0), nullptr);
  const double milliseconds = JSValueToNumber(call.ctx, call.arg(1), nullptr);
  const auto delay = std::chrono::duration_cast<DispatchQueue::Clock::duration>(
      std::chrono::duration<double, std::milli>(
          std::isfinite(milliseconds) && milliseconds > 0 ? milliseconds : 0.0));
  queue_.asyncAfter(delay, [weak = weak_from_this(), id] {
    if (auto engine = weak.lock()) engine->fireTimer(id);
  });
  return nullptr;
}

JSValueRef ScriptEngine::nativeExit(const NativeCall& call) {
  if (exited_) return throwExitSignal(call);
  JSValueRef value = call.arg(0);
  const double code =
      JSValueIsNumber(call.ctx, value) ? JSValueToNumber(call.ctx, value, nullptr) : -1;
  if (!(code >= 0 && code <= 255 && std::floor(code) == code))
    return throwTypeError(call, "host.exit: the code must be an integer from 0 to 255");
  exited_ = true;
  if (verbose_)
    writeLine(stderr,
              "Orvanta: the script exits with status " + std::to_string(static_cast<int>(code)));
  if (onExit_) onExit_(static_cast<int>(code));
  return throwExitSignal(call);
}

JSValueRef ScriptEngine::nativeUnhandledRejection(const NativeCall& call) {
  JSValueRef reason = call.arg(1);
  if (exited_ || reason == exitSignal_.get()) return nullptr;
  writeLine(stderr, "Orvanta: unhandled promise rejection: " + describeException(reason));
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// ScriptRuntime

namespace {

// A stuck script cannot be torn down, and destroying its queue or engine would wait for it or
// touch its context from the wrong thread; they stay alive until the process ends. Deliberately
// never destroyed, so exit does not wait for the stuck thread either.
void abandon(std::shared_ptr<DispatchQueue> queue, std::shared_ptr<ScriptEngine> engine) {
  static std::mutex mutex;
  static auto& abandoned = *new std::vector<std::shared_ptr<void>>();
  std::lock_guard lock(mutex);
  abandoned.push_back(std::move(queue));
  abandoned.push_back(std::move(engine));
}

}  // namespace

ScriptRuntime::ScriptRuntime(Options options)
    : modules_(options.modules), verbose_(options.verbose) {
  if (!options.onExit) {
    options.onExit = [](int code) {
      DispatchQueue::main()->async([code] {
        if (auto application = UIApplication::sharedApplication())
          application->terminateWithStatus(code);
      });
    };
  }
  const bool observeLinking = options.observeLinking;
  queue_ = DispatchQueue::make("net.orvanta.script", DispatchQoS::userInteractive);
  inbox_ = std::make_shared<ScriptInbox>();
  engine_ = std::make_shared<ScriptEngine>(*queue_, inbox_, std::move(options));
  // Queued first, so whatever the inbox posts later finds the context ready.
  queue_->async([engine = engine_] { engine->start(); });
  inbox_->open(queue_, [weak = std::weak_ptr<ScriptEngine>(engine_)] {
    if (auto engine = weak.lock()) engine->drainInbox();
  });
  if (modules_) {
    modules_->setEventSink(
        [inbox = inbox_](const std::string& module, const std::string& event, ScriptValue body) {
          inbox->post(EventMessage{module, event, std::move(body)});
        });
  }
  if (observeLinking) {
    linkingToken_ =
        LinkingHandler::addObserver([inbox = inbox_](const std::shared_ptr<NSURL>& url) {
          return url && inbox->post(URLMessage{url->absoluteString()});
        });
  }
}

ScriptRuntime::~ScriptRuntime() {
  stop();
}

void ScriptRuntime::run(std::string source, std::string sourceURL, std::string applicationName,
                        ScriptValue props, LoadCompletion done) {
  if (stopped_) {
    if (done) done({LoadResult::Status::failed, "Orvanta: the script host has stopped"});
    return;
  }
  queue_->async([engine = engine_, source = std::move(source), sourceURL = std::move(sourceURL),
                 applicationName = std::move(applicationName), props = std::move(props),
                 done = std::move(done)] {
    LoadResult result = engine->load(source, sourceURL, applicationName, props);
    if (done) done(std::move(result));
  });
}

bool ScriptRuntime::deliverURL(std::string url) {
  return inbox_->post(URLMessage{std::move(url)});
}

void ScriptRuntime::stop(std::chrono::milliseconds grace) {
  if (stopped_) return;
  stopped_ = true;
  if (linkingToken_) LinkingHandler::removeObserver(std::exchange(linkingToken_, 0));
  inbox_->close();

  struct Latch {
    std::mutex mutex;  // guards done
    std::condition_variable cv;
    bool done = false;
  };
  auto latch = std::make_shared<Latch>();
  queue_->async([engine = engine_, latch] {
    engine->teardown();
    std::lock_guard lock(latch->mutex);
    latch->done = true;
    latch->cv.notify_all();
  });
  bool finished;
  {
    std::unique_lock lock(latch->mutex);
    finished = latch->cv.wait_for(lock, grace, [&] { return latch->done; });
  }
  if (!finished) {
    writeLine(stderr, "Orvanta: the script did not stop within " + std::to_string(grace.count()) +
                          " ms; leaving it behind");
    abandon(std::move(queue_), std::move(engine_));
    return;
  }
  // The last reference: joins the JS thread, dropping timers that have not fallen due.
  queue_.reset();
  engine_.reset();
  if (verbose_) writeLine(stderr, "Orvanta: script host stopped");
}

}  // namespace orvanta
