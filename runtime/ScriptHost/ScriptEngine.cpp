/*
 * Runs the application's script in one JavaScriptCore context and carries calls and results
 * between it and the native modules. start builds the context, the native functions and the hooks
 * the prelude returns; load then evaluates the bundle and runs the application, and teardown
 * releases what start made. Script calls enter through callNative, while settlements, events, URLs
 * and presses arrive in an inbox that drainInbox works through in order, calling the hooks. Each
 * pending call has a reusable slot, and its id carries the slot's generation, so a stale or
 * repeated settlement is recognised and dropped. These entry points assert that they run on the JS
 * thread.
 */
#include "ScriptHost/ScriptEngine.h"

#include <cstring>
#include <utility>
#include <variant>

#include "ProcessExit/ProcessExit.h"
#include "ScriptHost/JSPrivateAPI.h"
#include "ScriptHost/ScriptPrelude.h"
#include "ScriptHost/ScriptValueBuilder.h"
#include "ScriptHost/ScriptValueReader.h"

namespace orvanta {

namespace {

// Joins several lambdas into one object with all their call operators, so that std::visit in
// drainInbox can pick one by the message's type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out for compilers that do not yet deduce it for aggregates.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Text and newline go out in a single write by length, so embedded NULs survive, and the flush
// keeps the line from waiting in a buffer if the process ends soon after.
void ScriptEngine::writeLine(std::FILE* stream, std::string text) {
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The one C callback behind the native functions: the Binding kept as the function object's
// private data names the engine and the member method to run. A method that throws into the script
// sets *exception and returns null, as throwTypeError and throwExitSignal do; the null becomes
// undefined here and the engine raises the exception.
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

// The function object keeps the address of the new Binding, so bindings_ must not move its
// elements as it grows, and must outlast the last script run; teardown therefore clears it at the
// end.
JSObjectRef ScriptEngine::makeNativeFunction(NativeMethod method, std::uint32_t module,
                                             std::uint32_t function,
                                             std::uint64_t secretArguments) {
  bindings_.push_back(Binding{this, method, module, function, secretArguments});
  JSObjectRef object = JSObjectMake(ctx_, functionClass_, &bindings_.back());
  // So that call, apply and bind work on it as on any function.
  JSObjectSetPrototype(ctx_, object, functionPrototype_.get());
  return object;
}

// An exception from the engine is not passed on, only turned into false, which start collects in
// ok and reports as a failed setup.
bool ScriptEngine::setProperty(JSObjectRef object, std::string_view name, JSValueRef value) {
  JSString key(name);
  JSValueRef exception = nullptr;
  JSObjectSetProperty(ctx_, object, key.get(), value, kJSPropertyAttributeNone, &exception);
  return exception == nullptr;
}

// Null means that reading the property threw. A missing property comes back as undefined, which is
// not null, so a caller that needs an object must test for one, as start does with the hooks.
JSValueRef ScriptEngine::property(JSObjectRef object, std::string_view name) {
  JSString key(name);
  JSValueRef exception = nullptr;
  JSValueRef value = JSObjectGetProperty(ctx_, object, key.get(), &exception);
  return exception ? nullptr : value;
}

// Converting an object can run its own toString, which may throw; the placeholder keeps the
// reporting of one failure from ending in another.
std::string ScriptEngine::toString(JSContextRef ctx, JSValueRef value) {
  JSValueRef exception = nullptr;
  JSString text = JSString::adopt(JSValueToStringCopy(ctx, value, &exception));
  if (exception || !text) return "[a value that cannot be shown]";
  return text.utf8();
}

// Should the Error itself not be made, a plain empty object stands in, so the caller still has
// something to throw or reject with. The code goes on as an ordinary "code" property.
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

// Uses the constructor start saved, so a script that replaces the global TypeError does not change
// what is thrown. If constructing it throws, that exception is raised instead. The null return is
// for the method to hand on to callNative.
JSValueRef ScriptEngine::throwTypeError(const NativeCall& call, const std::string& message) {
  JSString text(message);
  JSValueRef argument = JSValueMakeString(call.ctx, text.get());
  JSValueRef exception = nullptr;
  JSObjectRef error =
      JSObjectCallAsConstructor(call.ctx, typeErrorConstructor_.object(), 1, &argument, &exception);
  *call.exception = exception ? exception : error;
  return nullptr;
}

// The signal is one object, recognised by identity: load and handleException compare against it
// and do not report it as a failure of the script.
JSValueRef ScriptEngine::throwExitSignal(const NativeCall& call) {
  *call.exception = exitSignal_.get();
  return nullptr;
}

// Joins the two names with a dot: function "read" of module "Files" gives "Files.read". Neither
// index is checked, so both must come from a Binding that start made from this same module list.
std::string ScriptEngine::qualifiedName(std::uint32_t module, std::uint32_t function) const {
  const auto& description = modules_->modules()[module];
  return description.name + "." + description.functions[function];
}

// ---- start, load, stop ----

void ScriptEngine::start() {
  // Failure is not thrown: startFailure_ keeps the message and the method returns before started_
  // is set, and load then answers with that message.
  assertOnJSThread("ScriptEngine::start");
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "NativeFunction";
  definition.callAsFunction = &ScriptEngine::callNative;
  functionClass_ = JSClassCreate(&definition);
  ctx_ = JSGlobalContextCreate(nullptr);
  JSGlobalContextSetName(ctx_, JSString("Orvanta").get());
  // Otherwise every exception thrown, host.exit's own included, looks up and demangles the native
  // frames under it; what the shell reports is the script's stack.
  JSGlobalContextSetIncludesNativeCallStackWhenReportingExceptions(ctx_, false);
  codeName_ = JSString("code");
  lineName_ = JSString("line");

  auto fail = [&](JSValueRef exception) {
    startFailure_ = "cannot start the script host: " +
                    (exception ? toString(ctx_, exception) : std::string("setup failed"));
  };

  JSValueRef exception = nullptr;
  // One evaluation fetches both built-ins, before the prelude or the bundle can replace them; they
  // are read back below by their index, 0 and 1.
  JSString builtinsSource("[Function.prototype, TypeError]");
  JSValueRef builtins =
      JSEvaluateScript(ctx_, builtinsSource.get(), nullptr, nullptr, 1, &exception);
  if (exception || !builtins) return fail(exception);
  auto builtinsObject = const_cast<JSObjectRef>(builtins);
  functionPrototype_ =
      ProtectedValue(ctx_, JSObjectGetPropertyAtIndex(ctx_, builtinsObject, 0, nullptr));
  typeErrorConstructor_ =
      ProtectedValue(ctx_, JSObjectGetPropertyAtIndex(ctx_, builtinsObject, 1, nullptr));
  // Before any script runs, so the built-ins the conversions keep are the context's own.
  if (!conversion_.start(ctx_, &exception)) return fail(exception);
  // Made here and kept protected, so the comparisons by identity hold for the whole life of the
  // context.
  exitSignal_ = ProtectedValue(ctx_, JSObjectMake(ctx_, nullptr, nullptr));

  // The prelude's first argument. Its property names are what the prelude calls, so renaming one
  // here means changing the prelude too.
  JSObjectRef native = JSObjectMake(ctx_, nullptr, nullptr);
  bool ok =
      setProperty(native, "print", makeNativeFunction(&ScriptEngine::nativePrint)) &&
      setProperty(native, "report", makeNativeFunction(&ScriptEngine::nativeReport)) &&
      setProperty(native, "schedule", makeNativeFunction(&ScriptEngine::nativeSchedule)) &&
      setProperty(native, "exit", makeNativeFunction(&ScriptEngine::nativeExit)) &&
      setProperty(native, "renderUI", makeNativeFunction(&ScriptEngine::nativeRenderUI)) &&
      setProperty(native, "started", makeNativeFunction(&ScriptEngine::nativeStarted)) &&
      setProperty(native, "startFailed", makeNativeFunction(&ScriptEngine::nativeStartFailed));
  if (!ok) return fail(nullptr);

  // The prelude's second argument, with one entry for each module at the module's own index:
  // [name, functions, event names, synchronous functions]. The positions are the agreement with
  // the prelude. Without modules_ the table is an empty array.
  JSObjectRef table = JSObjectMakeArray(ctx_, 0, nullptr, &exception);
  if (exception || !table) return fail(exception);
  if (modules_) {
    const auto& descriptions = modules_->modules();
    for (std::uint32_t m = 0; m < descriptions.size(); ++m) {
      JSObjectRef functions = JSObjectMake(ctx_, nullptr, nullptr);
      JSObjectRef synchronous = JSObjectMake(ctx_, nullptr, nullptr);
      for (std::uint32_t f = 0; f < descriptions[m].functions.size(); ++f) {
        // Synchronous functions are marked by name in a separate object, and are also bound to a
        // different native method below.
        if (descriptions[m].isSynchronous(f))
          ok = ok && setProperty(synchronous, descriptions[m].functions[f], JSValueMakeBoolean(ctx_, true));
        // The binding carries the indices m and f, so a call needs no lookup by name when it comes
        // back from the script.
        JSObjectRef function = makeNativeFunction(descriptions[m].isSynchronous(f)
                                                      ? &ScriptEngine::nativeSyncModuleFunction
                                                      : &ScriptEngine::nativeModuleFunction,
                                                  m, f, descriptions[m].secretArgumentsOf(f));
        ok = ok && setProperty(functions, descriptions[m].functions[f], function);
      }
      JSString name(descriptions[m].name);
      JSObjectRef entry = JSObjectMakeArray(ctx_, 0, nullptr, &exception);
      if (exception || !entry || !ok) return fail(exception);
      // The engine writes to exception only on failure, so one test after a group of these calls
      // catches a failure in any of them.
      JSObjectSetPropertyAtIndex(ctx_, entry, 0, JSValueMakeString(ctx_, name.get()), &exception);
      JSObjectSetPropertyAtIndex(ctx_, entry, 1, functions, &exception);
      std::vector<JSValueRef> eventNames;
      std::vector<JSString> eventTexts;
      for (const auto& event : descriptions[m].events) eventTexts.emplace_back(event);
      for (const auto& text : eventTexts) eventNames.push_back(JSValueMakeString(ctx_, text.get()));
      JSObjectRef events =
          JSObjectMakeArray(ctx_, eventNames.size(), eventNames.data(), &exception);
      if (exception || !events) return fail(exception);
      JSObjectSetPropertyAtIndex(ctx_, entry, 2, events, &exception);
      JSObjectSetPropertyAtIndex(ctx_, entry, 3, synchronous, &exception);
      JSObjectSetPropertyAtIndex(ctx_, table, m, entry, &exception);
      if (exception) return fail(exception);
    }
  }

  // The prelude's source evaluates to a function. Called with the native functions, the module
  // table and the initial URL, it returns an object that holds the hooks.
  JSString preludeSource(kScriptPreludeSource);
  JSString preludeURL(kScriptPreludeURL);
  JSValueRef prelude =
      JSEvaluateScript(ctx_, preludeSource.get(), nullptr, preludeURL.get(), 1, &exception);
  if (exception || !prelude || !JSValueIsObject(ctx_, prelude)) return fail(exception);
  // An absent URL reaches the prelude as null, not as an empty string; the "" below only gives the
  // JSString something to be built from.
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
  // The names must match the properties of the object the prelude returned. Each hook is
  // protected, since the collector does not look into this object's members, and one that is
  // missing or not an object fails the start.
  const HookSlot slots[] = {
      {"dispatchEvent", &dispatchEvent_},   {"dispatchURL", &dispatchURL_},
      {"dispatchPress", &dispatchPress_},   {"fireTimer", &fireTimer_},
      {"runApplication", &runApplication_}, {"describeError", &describeError_},
      {"settle", &settle_},                 {"settleMany", &settleMany_}};
  for (const auto& [name, slot] : slots) {
    JSValueRef hook = property(hooksObject, name);
    if (!hook || !JSValueIsObject(ctx_, hook)) return fail(nullptr);
    *slot = ProtectedValue(ctx_, hook);
  }

  std::string webFailure;
  // Errors the web globals report take the same way as uncaught exceptions, including the exit
  // checks in handleException.
  webGlobals_.setReporter([this](JSValueRef error) { handleException(error, "reportError"); });
  if (!webGlobals_.install(ctx_, webFailure)) {
    startFailure_ = "cannot start the script host: " + webFailure;
    return;
  }

  memoryWatch_.start([this] { memoryCapPassedNow(); });
  // Room for ordinary traffic is taken up front, so that the first bursts of calls and messages do
  // not reallocate.
  calls_.reserve(1024);
  freeCalls_.reserve(1024);
  batch_.reserve(256);
  JSGlobalContextSetUnhandledRejectionCallback(
      ctx_, makeNativeFunction(&ScriptEngine::nativeUnhandledRejection), &exception);
  if (exception) return fail(exception);
  // Set last: a start that returned early anywhere above leaves load refusing to run.
  started_ = true;
}

// Answers "failed" when the bundle cannot be run or registers no such application, "exited" when
// the script ended the run while loading, and "ran" otherwise. start must have succeeded first.
ScriptRuntime::LoadResult ScriptEngine::load(std::shared_ptr<const std::string> source,
                                             const std::string& sourceURL,
                                             const std::string& applicationName,
                                             const ScriptValue& props) {
  using Status = ScriptRuntime::LoadResult::Status;
  assertOnJSThread("ScriptEngine::load");
  if (stopped_) return {Status::failed, "Orvanta: the script host has stopped"};
  if (!started_) return {Status::failed, "Orvanta: " + startFailure_};
  if (exited_) return {Status::exited, {}};
  if (verbose_) writeLine(stderr, "Orvanta: running bundle " + sourceURL);
  applicationName_ = applicationName;
  sourceURL_ = sourceURL;
  sourceMap_.emplace(sourceURL, source);
  // Held for syntaxErrorColumn, which looks up the failing line in this text.
  bundleSource_ = source;

  JSString script(*source);
  JSString url(sourceURL);
  JSValueRef exception = nullptr;
  loading_ = true;
  JSEvaluateScript(ctx_, script.get(), nullptr, url.get(), 1, &exception);
  checkMemory();
  // The exit signal arrives as an exception too, but it is a wanted end of the run and is left to
  // endLoad.
  if (exception && exception != exitSignal_.get()) {
    loading_ = false;
    exited_ = true;  // the bundle is half run; nothing of it may run on
    std::string failure = describeLoadFailure(exception);
    bundleSource_.reset();
    return {Status::failed, "Orvanta: cannot load bundle " + sourceURL + ": " + failure};
  }
  // Closes the loading phase and says whether the run is over; nullopt means go on. A failed start
  // is looked at before a pending exit, so it ends the run with 1 whatever code is pending.
  // Otherwise a pendingExit_ of 3 calls onExit_(3). Both happen here, after the evaluation or the
  // hook has returned.
  auto endLoad = [&]() -> std::optional<ScriptRuntime::LoadResult> {
    loading_ = false;
    bundleSource_.reset();
    if (startFailed_) {
      if (onExit_) onExit_(1);
      return ScriptRuntime::LoadResult{Status::exited, {}};
    }
    if (pendingExit_) {
      if (onExit_) onExit_(*pendingExit_);
      return ScriptRuntime::LoadResult{Status::exited, {}};
    }
    if (exited_) return ScriptRuntime::LoadResult{Status::exited, {}};
    return std::nullopt;
  };
  // The result is dereferenced unchecked, so whoever throws the exit signal must already have set
  // exited_, pendingExit_ or startFailed_.
  if (exited_ || exception == exitSignal_.get()) return *endLoad();

  JSValueRef propsValue = toJSValue(ctx_, props, conversion_, &exception);
  if (!propsValue) {
    loading_ = false;
    return {Status::failed, "Orvanta: cannot pass the launch options to the script"};
  }
  JSString name(applicationName);
  JSValueRef arguments[] = {JSValueMakeString(ctx_, name.get()), propsValue};
  JSValueRef registered = callHook(runApplication_, 2, arguments, "the application");
  // Asked before registered is looked at: an application that exits while starting makes the hook
  // return null, which would otherwise be reported as an application that is not registered.
  if (auto ended = endLoad()) return *ended;
  if (!registered || !JSValueToBoolean(ctx_, registered)) {
    return {Status::failed, "Orvanta: the bundle " + sourceURL +
                                " does not register the application \"" + applicationName + "\""};
  }
  if (verbose_) writeLine(stderr, "Orvanta: application \"" + applicationName + "\" started");
  // The start may already have settled inside runApplication. The observer is told that the
  // application ran first, and only then that it started.
  if (auto observer = observer_.lock()) {
    observer->scriptApplicationDidRun();
    if (startSettled_) observer->scriptApplicationDidStart();
  }
  return {Status::ran, {}};
}

// May be called again; later calls do nothing. The order matters: first the values held in the
// context, then the users of the context, then the context itself, and last the function class and
// the bindings its functions point to.
void ScriptEngine::teardown() {
  assertOnJSThread("ScriptEngine::teardown");
  if (stopped_) return;
  // Raised before anything is released, so that load, drainInbox and fireTimer turn back from here
  // on.
  stopped_ = true;
  // Everything protected goes before the context does.
  calls_.clear();
  freeCalls_.clear();
  batch_.clear();
  for (ProtectedValue* value :
       {&functionPrototype_, &typeErrorConstructor_, &exitSignal_, &dispatchEvent_,
        &dispatchURL_, &dispatchPress_, &fireTimer_, &runApplication_, &describeError_,
        &settle_, &settleMany_})
    value->reset();
  conversion_.reset();
  webGlobals_.teardown();
  // An ending process leaves the engine, and the watch in it, to its end (ScriptRuntime::stop),
  // rather than wait for the watch's thread to wake and end.
  if (processIsExiting())
    memoryWatch_.stopSoon();
  else
    memoryWatch_.stop();
  codeName_.reset();
  lineName_.reset();
  // Releasing the last context collects the whole heap, most of a millisecond, for memory the
  // ending process gives back anyway; no script runs in it again either way.
  if (ctx_ && !processIsExiting()) JSGlobalContextRelease(ctx_);
  ctx_ = nullptr;
  if (functionClass_) JSClassRelease(std::exchange(functionClass_, nullptr));
  // No script runs any more, so nothing can reach a binding.
  bindings_.clear();
}

// ---- callbacks into the script ----

JSValueRef ScriptEngine::callHook(const ProtectedValue& hook, std::size_t argc,
                                  const JSValueRef argv[], const char* where) {
  // Null means that the hook threw, and by then the exception has been through handleException. A
  // hook that returns nothing gives undefined, which is not null.
  JSValueRef exception = nullptr;
  JSValueRef result = JSObjectCallAsFunction(ctx_, hook.object(), nullptr, argc, argv, &exception);
  // Checked after each run of script, since that is when its memory may have grown.
  checkMemory();
  if (exception) {
    handleException(exception, where);
    return nullptr;
  }
  return result;
}

// Says nothing when an exit is already under way. The shift turns bytes into MiB: a limit of
// 536870912 is printed as 512.
void ScriptEngine::memoryCapPassedNow() {
  if (exitCalled_.load()) return;
  const std::string line = "Orvanta: the script used more than " +
                           std::to_string(memoryWatch_.limitBytes() >> 20) +
                           " MiB of memory and was ended";
  if (onMemoryCap_) onMemoryCap_(line);
}

// Three cases go unreported: anything after the exit, the exit signal itself, and an error that
// cancelUncaughtError says was cancelled. The last is asked only after the first two, so no script
// handler is consulted for an exit.
void ScriptEngine::handleException(JSValueRef exception, const std::string& where) {
  if (exited_ || exception == exitSignal_.get()) return;
  if (webGlobals_.cancelUncaughtError(exception)) return;
  reportFailure("uncaught exception in " + where, exception, 0);
}

void ScriptEngine::reportFailure(const std::string& where, JSValueRef exception, int endsRunWith) {
  ScriptFailure failure;
  failure.where = where;
  failure.description = describeException(exception);
  // The title is the first line: "TypeError: x is undefined" without the stack under it. With no
  // line break, find gives npos and substr takes the whole text.
  failure.title = failure.description.substr(0, failure.description.find('\n'));
  failure.endsRunWith = endsRunWith;
  // emitLine also passes the text to the observer, which therefore sees the written line before
  // scriptDidFail.
  emitLine(stderr, "Orvanta: " + where + ": " + failure.description);
  if (auto observer = observer_.lock()) observer->scriptDidFail(failure);
}

// The observer comes first because writeLine takes the text by move. It gets the line without the
// newline, which writeLine adds.
void ScriptEngine::emitLine(std::FILE* stream, std::string text) {
  if (auto observer = observer_.lock()) observer->scriptDidWrite(stream == stderr, text);
  writeLine(stream, std::move(text));
}

namespace {

// A reason can be megabytes long; its head says what went wrong and its tail holds the end of a
// stack, so a few kilobytes of the two are printed.
std::string cutForPrinting(std::string text) {
  constexpr std::size_t kHead = 3072;
  constexpr std::size_t kTail = 1024;
  // The 64 spare bytes keep the note about the cut from being longer than what it replaces. Up to
  // 4160 bytes are printed whole. Of 10000 ASCII bytes the first 3072 and the last 1024 are kept,
  // and the note says 5904 are not shown.
  if (text.size() <= kHead + kTail + 64) return text;
  // Cuts fall on the first byte of a UTF-8 sequence, so no character is split.
  auto characterStart = [&](std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
  };
  const std::size_t head = characterStart(kHead);
  const std::size_t tail = characterStart(text.size() - kTail);
  return text.substr(0, head) + " ... (" + std::to_string(tail - head) + " bytes not shown) ... " +
         text.substr(tail);
}

}  // namespace

// Calls the hook directly and not through callHook, which would report an exception from it
// through reportFailure and so come back here. When the hook is not set, throws or returns
// something other than a string, the plain string conversion is used.
std::string ScriptEngine::describeException(JSValueRef exception) {
  std::string text;
  JSValueRef failure = nullptr;
  JSValueRef described = describeError_ ? JSObjectCallAsFunction(ctx_, describeError_.object(),
                                                                 nullptr, 1, &exception, &failure)
                                        : nullptr;
  if (!failure && described && JSValueIsString(ctx_, described))
    text = toString(ctx_, described);
  else
    text = toString(ctx_, exception);
  // Positions are mapped before the text is cut, so that no position reaches the map half missing.
  // A problem with the map is printed on a line of its own, ahead of the description being built.
  if (sourceMap_) {
    text = sourceMap_->map(text);
    if (auto problem = sourceMap_->takeProblem(); !problem.empty())
      emitLine(stderr, "Orvanta: " + problem);
  }
  return cutForPrinting(std::move(text));
}

// Adds to the usual description what a syntax error lacks: its place in the bundle and, where the
// message points to module syntax, a hint on how to bundle. Whatever else was thrown, a number or
// another kind of error, keeps the plain description.
std::string ScriptEngine::describeLoadFailure(JSValueRef exception) {
  std::string text = describeException(exception);
  if (!JSValueIsObject(ctx_, exception)) return text;
  auto object = const_cast<JSObjectRef>(exception);
  JSValueRef name = JSObjectGetProperty(ctx_, object, JSString("name").get(), nullptr);
  if (!name || !JSValueIsString(ctx_, name) || toString(ctx_, name) != "SyntaxError") return text;
  // A syntax error has no stack into the bundle; its line is on the error itself.
  JSValueRef line = JSObjectGetProperty(ctx_, object, lineName_.get(), nullptr);
  if (line && JSValueIsNumber(ctx_, line)) {
    const double number = JSValueToNumber(ctx_, line, nullptr);
    // A script can throw its own object with this name and any number as its line. The range also
    // turns away NaN and keeps the conversion to an integer defined.
    if (number >= 1 && number <= 1e9) {
      const auto lineNumber = static_cast<std::size_t>(number);
      std::string place = sourceURL_ + ":" + std::to_string(lineNumber);
      // Appended piece by piece: GCC 12 at -O3 warns falsely of an overlap on ":" + string.
      if (auto column = syntaxErrorColumn(text, lineNumber))
        place.append(":").append(std::to_string(*column));
      if (sourceMap_) place = sourceMap_->map(place);
      text += " at " + place;
    }
  }
  bool moduleSyntax = false;
  // One of these fragments is enough: a message that names 'export' gets the hint.
  for (const char* sign :
       {"'import'", "'export'", "import call expects", "import statement", "import.meta"})
    moduleSyntax = moduleSyntax || text.find(sign) != std::string::npos;
  if (moduleSyntax)
    text +=
        "; bundles are classic scripts, not modules: bundle with, for example, "
        "esbuild --bundle --format=iife";
  return text;
}

// Takes the first quoted token from the message and looks for it in the given line, counted from
// 1. If the message names '@' and the line is "let x = @;", the token stands at offset 8 and the
// column is 9.
std::optional<std::size_t> ScriptEngine::syntaxErrorColumn(const std::string& message,
                                                           std::size_t line) const {
  // The engine gives the line alone. The column is where the token its message names stands,
  // when it stands there once: anything less sure is left out rather than guessed.
  const auto open = message.find(" '");
  const auto close = open == std::string::npos ? open : message.find('\'', open + 2);
  // No quoted token, one that is not closed, or an empty one: there is nothing to look for. The
  // opening quote is searched with a space before it, so an apostrophe within a word does not
  // count.
  if (close == std::string::npos || close == open + 2) return std::nullopt;
  const std::string token = message.substr(open + 2, close - open - 2);
  const std::string* source = bundleSource_.get();
  if (!source) return std::nullopt;
  std::size_t start = 0;
  for (std::size_t i = 1; i < line; ++i) {
    start = source->find('\n', start);
    if (start == std::string::npos) return std::nullopt;
    ++start;
  }
  std::size_t end = source->find('\n', start);
  if (end == std::string::npos) end = source->size();
  const std::string_view text(source->data() + start, end - start);
  const auto at = text.find(token);
  // The second search starts one byte after the first hit, so overlapping occurrences make the
  // place unsure as well.
  if (at == std::string_view::npos || text.find(token, at + 1) != std::string_view::npos)
    return std::nullopt;
  // Columns count characters, from 1.
  std::size_t column = 1;
  // Bytes that continue a UTF-8 sequence add nothing: an "é" before the token is two bytes but
  // moves the column by one.
  for (std::size_t i = 0; i < at; ++i)
    column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return column;
}

// Hands what the inbox held to the script in order of arrival. Two settlements, an event and
// another settlement become settleRun(0, 2), the event's handler, then settleRun(3, 4), so a
// promise settled after an event is not seen before it.
void ScriptEngine::drainInbox() {
  assertOnJSThread("ScriptEngine::drainInbox");
  if (stopped_) return;
  inbox_->take(batch_);
  for (std::size_t i = 0; i < batch_.size() && !stopped_;) {
    // Settlements side by side go in one run; events and URLs keep their place between them.
    std::size_t end = i;
    while (end < batch_.size() && std::holds_alternative<SettlementMessage>(batch_[end])) ++end;
    if (end > i) {
      settleRun(i, end);
      i = end;
      continue;
    }
    // A settlement at i was taken by the run above, so that first lambda is not reached;
    // std::visit still requires one for each type of message.
    std::visit(Overloaded{
                   [&](SettlementMessage& m) { settleCall(m.call, std::move(m.settlement)); },
                   [&](EventMessage& m) { handle(m); },
                   [&](URLMessage& m) { handle(m); },
                   [&](PressMessage& m) { handle(m); },
               },
               batch_[i]);
    ++i;
  }
  batch_.clear();
}

// A single settlement goes through settleCall, which needs no arrays. Longer runs cross into the
// script once for each chunk instead of once for each call.
void ScriptEngine::settleRun(std::size_t from, std::size_t to) {
  if (to - from == 1) {
    auto& m = std::get<SettlementMessage>(batch_[from]);
    return settleCall(m.call, std::move(m.settlement));
  }
  // In chunks, each one call of the prelude's settleMany: the numbers of a chunk in one typed
  // array, its other values in one array, made from a table on the stack, where the collector
  // sees them while the next are made.
  constexpr std::size_t kChunk = 64;
  for (std::size_t i = from; i < to && !stopped_;) {
    // Three numbers for each call: slot, kind, number. Slot 5 fulfilled with 2.5 is written as 5,
    // 0, 2.5 and adds nothing to values. A string is written with kind kValue and takes the next
    // place in values, so settleMany must read that array in the same order.
    double numbers[3 * kChunk];
    JSValueRef values[kChunk];
    std::size_t count = 0, valueCount = 0;
    for (; i < to && count < kChunk; ++i) {
      auto& m = std::get<SettlementMessage>(batch_[i]);
      // Stale calls leave no gap: count moves only for calls taken, and a chunk is full at 64 of
      // those, however many messages were passed over.
      if (!takeCall(m.call)) continue;
      double* entry = numbers + 3 * count++;
      entry[0] = static_cast<double>(static_cast<std::uint32_t>(m.call));
      // encodeSettlement writes the number only for kNumber; without this the other kinds would
      // send whatever was on the stack.
      entry[2] = 0;
      JSValueRef value = nullptr;
      encodeSettlement(std::move(m.settlement), entry[1], entry[2], value);
      if (value) values[valueCount++] = value;
    }
    if (count == 0) continue;
    JSValueRef exception = nullptr;
    JSObjectRef numberArray =
        JSObjectMakeTypedArray(ctx_, kJSTypedArrayTypeFloat64Array, 3 * count, &exception);
    void* bytes = numberArray ? JSObjectGetTypedArrayBytesPtr(ctx_, numberArray, &exception) : nullptr;
    JSObjectRef valueArray = JSObjectMakeArray(ctx_, valueCount, values, &exception);
    if (!bytes || !valueArray || exception) continue;  // out of memory: nothing more can be done
    std::memcpy(bytes, numbers, 3 * count * sizeof(double));
    JSValueRef arguments[] = {numberArray, valueArray,
                              JSValueMakeNumber(ctx_, static_cast<double>(count))};
    JSObjectCallAsFunction(ctx_, settleMany_.object(), nullptr, 3, arguments, &exception);
    checkMemory();
  }
}

// Splits the id that addCall made: 0x200000005 is slot 5 at generation 2. It is accepted once,
// because dropCall raises the generation to 3, and a second settlement with the same id no longer
// matches.
bool ScriptEngine::takeCall(std::uint64_t id) {
  const auto index = static_cast<std::uint32_t>(id);
  const auto generation = static_cast<std::uint32_t>(id >> 32);
  if (index >= calls_.size()) return false;
  PendingCall& call = calls_[index];
  if (call.generation != generation || !call.pending) return false;
  // The slot may be reused at once: the prelude takes its functions out before calling one.
  dropCall(id);
  // After an exit the slot is still given back, but the caller is told to leave the script alone.
  return !exited_;
}

// Sorts a settlement into a kind and, where needed, a number or a value. Numbers, booleans and
// null need no value of their own; other results and errors are returned through value, which
// stays null otherwise.
void ScriptEngine::encodeSettlement(ScriptSettlement settlement, double& kind, double& number,
                                    JSValueRef& value) {
  // settleMany reads these as plain numbers, so their order is part of the agreement with the
  // prelude; a new kind belongs at the end.
  enum : int { kNumber, kNull, kTrue, kFalse, kValue, kError };
  value = nullptr;
  if (settlement.fulfilled) {
    const auto& storage = settlement.value.storage();
    // Beyond 2^53 an integer goes as a BigInt, which toJSValue makes.
    constexpr std::int64_t kMaxSafeInteger = (std::int64_t{1} << 53) - 1;
    if (const auto* d = std::get_if<double>(&storage)) {
      kind = kNumber;
      number = *d;
      return;
    }
    // A double holds integers exactly up to this limit: 9007199254740991 goes as a number, while
    // 9007199254740992 falls through to toJSValue.
    if (const auto* i = std::get_if<std::int64_t>(&storage);
        i && *i <= kMaxSafeInteger && *i >= -kMaxSafeInteger) {
      kind = kNumber;
      number = static_cast<double>(*i);
      return;
    }
    if (const bool* b = std::get_if<bool>(&storage)) {
      kind = *b ? kTrue : kFalse;
      return;
    }
    if (settlement.value.isNull()) {
      kind = kNull;
      return;
    }
    // Turns the result into a rejection, which is why fulfilled is tested again below.
    if (!fitsTheScript(settlement.value)) settlement = valueTooLarge();
  }
  if (settlement.fulfilled) {
    JSValueRef exception = nullptr;
    value = toJSValue(ctx_, std::move(settlement.value), conversion_, &exception);
    if (value) {
      kind = kValue;
      return;
    }
    // The value has been moved from by now; from here on only the error is read.
    settlement.error = {"ERR_INTERNAL", "The result could not be passed to the script"};
  }
  kind = kError;
  value = makeError(ctx_, settlement.error.code, settlement.error.message);
}

void ScriptEngine::handle(EventMessage& message) {
  if (exited_) return;
  // An event has no promise to reject, so one that is too large is dropped with a line on standard
  // error.
  if (!fitsTheScript(message.body)) {
    writeLine(stderr, "Orvanta: dropped a " + message.module + " \"" + message.event +
                          "\" event too large to hand to the script");
    return;
  }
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

// The handler's number is the first argument. The text is passed only when the message has one, so
// the script can tell an empty text from none.
void ScriptEngine::handle(PressMessage& message) {
  if (exited_) return;
  JSValueRef arguments[2] = {JSValueMakeNumber(ctx_, static_cast<double>(message.handler)),
                             nullptr};
  std::optional<JSString> text;
  if (message.text) {
    text.emplace(*message.text);
    arguments[1] = JSValueMakeString(ctx_, text->get());
  }
  // Without text argc is 1, and the null second entry is never read by the engine.
  callHook(dispatchPress_, message.text ? 2 : 1, arguments, "a handler of the screen");
}

// A timer may come due after the exit or the teardown and is then ignored. The check on stopped_
// matters most, since teardown has cleared the hook and the context.
void ScriptEngine::fireTimer(double id) {
  assertOnJSThread("ScriptEngine::fireTimer");
  if (stopped_ || exited_) return;
  JSValueRef argument = JSValueMakeNumber(ctx_, id);
  callHook(fireTimer_, 1, &argument, "a timer");
}

// ---- module calls ----

ScriptSettlement ScriptEngine::valueTooLarge() {
  // A ready-made rejection, which settleCall and encodeSettlement put in place of a result that
  // fitsTheScript refuses.
  return {false,
          {},
          {"ERR_VALUE_TOO_LARGE", "The result holds a string or byte array larger than " +
                                      std::to_string(kMaxScriptValueBytes >> 20) +
                                      " MiB, more than the script can be handed"}};
}

// Takes the slot freed last, or adds one when none is free, so calls_ grows only to the largest
// number of calls pending at once. The id holds the generation in its high half and the index in
// its low half: slot 5 at generation 2 gives 0x200000005.
std::uint64_t ScriptEngine::addCall() {
  std::uint32_t index;
  if (!freeCalls_.empty()) {
    index = freeCalls_.back();
    freeCalls_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(calls_.size());
    calls_.emplace_back();
  }
  PendingCall& call = calls_[index];
  call.pending = true;
  return (static_cast<std::uint64_t>(call.generation) << 32) | index;
}

// The id must belong to a pending call, as takeCall has checked; a second drop would put the slot
// on the free list twice and give it to two calls. Raising the generation is what makes the old id
// stale.
void ScriptEngine::dropCall(std::uint64_t id) {
  const auto index = static_cast<std::uint32_t>(id);
  PendingCall& call = calls_[index];
  call.pending = false;
  ++call.generation;
  freeCalls_.push_back(index);
}

// Settles one call through the settle hook, with its slot, whether it is fulfilled, and the result
// or error. The limits and error codes match those of encodeSettlement, so the script sees no
// difference between a single settlement and a run.
void ScriptEngine::settleCall(std::uint64_t id, ScriptSettlement settlement) {
  if (!takeCall(id)) return;
  JSValueRef exception = nullptr;
  if (settlement.fulfilled && !fitsTheScript(settlement.value)) settlement = valueTooLarge();
  JSValueRef arguments[] = {slotNumber(ctx_, id), JSValueMakeBoolean(ctx_, settlement.fulfilled),
                            nullptr};
  if (settlement.fulfilled) {
    arguments[2] = toJSValue(ctx_, std::move(settlement.value), conversion_, &exception);
    // The flag was set before the conversion was tried, so it has to be turned round here, and the
    // exception is cleared for the hook's call below.
    if (!arguments[2]) {
      arguments[1] = JSValueMakeBoolean(ctx_, false);
      settlement.error = {"ERR_INTERNAL", "The result could not be passed to the script"};
      exception = nullptr;
    }
  }
  // Still null for a rejection and for a failed conversion alike; both send an error object built
  // from settlement.error.
  if (!arguments[2]) arguments[2] = makeError(ctx_, settlement.error.code, settlement.error.message);
  JSObjectCallAsFunction(ctx_, settle_.object(), nullptr, 3, arguments, &exception);
  checkMemory();
}

}  // namespace orvanta
