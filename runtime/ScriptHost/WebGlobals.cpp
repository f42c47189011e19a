/*
 * Puts the web globals on a JavaScriptCore context as accessors and swaps each one for its real
 * value on first use. A read goes through lazyGet to group, which evaluates an embedded script,
 * calls the factory it yields with the natives, the loader and the values captured at install, and
 * keeps the exports for later reads. Native functions carry a Binding as private data, through
 * which callNative finds the C++ code to run. install has to come first, since the rest relies on
 * the context, class and protected values it sets, and teardown drops them while the context still
 * exists.
 */
#include "ScriptHost/WebGlobals.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/WebGlobalsSources.h"

namespace orvanta {

namespace web {

bool typedArrayBytes(JSContextRef ctx, JSValueRef value, ViewBytes& out) {
  const JSTypedArrayType type = JSValueGetTypedArrayType(ctx, value, nullptr);
  // An ArrayBuffer has a type of its own in this enum and is turned away along with non-arrays.
  // Whatever gets past here is an object, which the cast below needs.
  if (type == kJSTypedArrayTypeNone || type == kJSTypedArrayTypeArrayBuffer) return false;
  auto object = const_cast<JSObjectRef>(value);
  JSValueRef exception = nullptr;
  // The pointer is the start of the whole buffer, not of the view.
  auto* base = static_cast<std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, object, &exception));
  // Offset and length are both in bytes, whatever the element type: a Uint16Array of 4 elements
  // starting at byte 4 gives offset 4 and size 8, so data becomes base + 4.
  const std::size_t offset = JSObjectGetTypedArrayByteOffset(ctx, object, &exception);
  const std::size_t size = JSObjectGetTypedArrayByteLength(ctx, object, &exception);
  if (exception) return false;
  // A view without storage still succeeds, as null data with size 0, and no offset is added to a
  // null pointer. Callers that need real memory test data, as zlibPush does.
  out.data = base ? base + offset : nullptr;
  out.size = base ? size : 0;
  out.type = type;
  return true;
}

bool decodeArguments(const NativeCall& call, DecodeArguments& out) {
  // Argument 0 is the decoder's state, so the input is argument 1. Undefined skips the conversion
  // and leaves out.input null and empty, which lets a call without input go through.
  if (!JSValueIsUndefined(call.ctx, call.arg(1)) &&
      !typedArrayBytes(call.ctx, call.arg(1), out.input)) {
    throwTypeError(call, "TextDecoder.decode: the input must be a buffer or a view of one");
    return false;
  }
  // Flags the script leaves out read as undefined through arg(), and so become false.
  out.fatal = JSValueToBoolean(call.ctx, call.arg(2));
  out.stream = JSValueToBoolean(call.ctx, call.arg(3));
  out.ignoreBOM = JSValueToBoolean(call.ctx, call.arg(4));
  return true;
}

JSValueRef adoptAsUint8Array(JSContextRef ctx, std::uint8_t* data, std::size_t size,
                             JSValueRef* exception) {
  // Nothing is copied: the array uses data in place, and the callback frees it once the engine has
  // finished with it. After this call the caller no longer owns the memory.
  JSObjectRef array = JSObjectMakeTypedArrayWithBytesNoCopy(
      ctx, kJSTypedArrayTypeUint8Array, data, size, [](void* bytes, void*) { std::free(bytes); },
      nullptr, exception);
  if (!array) std::free(data);
  return array;
}

JSValueRef makeString(JSContextRef ctx, const char16_t* characters, std::size_t length) {
  // The length counts UTF-16 units, so a character outside the basic plane such as U+1F600 counts
  // as 2. Since it is passed explicitly, NUL characters inside the text are kept.
  JSString text = JSString::adopt(
      JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(characters), length));
  return JSValueMakeString(ctx, text.get());
}

// Returns null so that a native can throw and leave in one statement; callNative turns the null
// into undefined, and the exception slot carries the error.
JSValueRef throwTypeError(const NativeCall& call, const char* message) {
  JSString text(message);
  JSValueRef argument = JSValueMakeString(call.ctx, text.get());
  JSValueRef exception = nullptr;
  JSObjectRef global = JSContextGetGlobalObject(call.ctx);
  JSString name("TypeError");
  // The constructor is looked up at each throw, so a script that has replaced TypeError gets its
  // own class here.
  JSValueRef constructor = JSObjectGetProperty(call.ctx, global, name.get(), &exception);
  JSObjectRef error = nullptr;
  if (!exception && constructor && JSValueIsObject(call.ctx, constructor))
    error = JSObjectCallAsConstructor(call.ctx, const_cast<JSObjectRef>(constructor), 1, &argument,
                                      &exception);
  // If a script has set TypeError to 5, say, nothing threw but there is no error object either, so
  // a plain Error carries the message. If the lookup or the constructor threw, that exception wins
  // on the next line.
  if (!error) error = JSObjectMakeError(call.ctx, 1, &argument, nullptr);
  *call.exception = exception ? exception : error;
  return nullptr;
}

}  // namespace web

namespace {

// Fits a free native to the Native signature by dropping the WebGlobals and the index. F is a
// template argument, so each native gets its own plain function pointer and the Binding needs no
// extra field for it.
template <JSValueRef (*F)(const web::NativeCall&)>
JSValueRef plain(WebGlobals&, const web::NativeCall& call, std::size_t) {
  return F(call);
}

struct LazyGlobal {
  // Serves both as the property name on the global object and as the key read from the group's
  // exports, so the script must export exactly this name.
  const char* name;
  // Has to name an embedded source; otherwise the first read of the global throws a TypeError from
  // group.
  const char* group;
};
// The accessors know their row by its position, which install stores in their Binding. Reading one
// name loads its whole group but replaces that name alone: after a read of Blob, File is still an
// accessor, and its first read finds the blob group already loaded.
constexpr LazyGlobal kLazyGlobals[] = {
    // Bodies and streams.
    {"Blob", "blob"}, {"File", "blob"}, {"FormData", "blob"},
    {"ReadableStream", "streams"}, {"ReadableStreamDefaultReader", "streams"},
    {"ReadableStreamBYOBReader", "streams"}, {"ReadableStreamDefaultController", "streams"},
    {"ReadableByteStreamController", "streams"}, {"ReadableStreamBYOBRequest", "streams"},
    {"WritableStream", "streams"}, {"WritableStreamDefaultWriter", "streams"},
    {"WritableStreamDefaultController", "streams"}, {"TransformStream", "streams"},
    {"TransformStreamDefaultController", "streams"}, {"ByteLengthQueuingStrategy", "streams"},
    {"CountQueuingStrategy", "streams"}, {"TextEncoderStream", "transforms"},
    {"TextDecoderStream", "transforms"}, {"CompressionStream", "transforms"},
    {"DecompressionStream", "transforms"},
    {"TextEncoder", "basics"},    {"TextDecoder", "basics"},
    {"atob", "basics"},           {"btoa", "basics"},
    {"crypto", "basics"},         {"performance", "basics"},
    {"DOMException", "dom"},      {"Event", "dom"},
    {"EventTarget", "dom"},       {"CustomEvent", "dom"},
    {"AbortController", "dom"},   {"AbortSignal", "dom"},
    {"structuredClone", "clone"}, {"URL", "url"},
    {"URLSearchParams", "url"},   {"fetch", "fetch"},
    {"Headers", "fetch"},         {"Request", "fetch"},
    {"Response", "fetch"},
    {"navigator", "global"},        {"Navigator", "global"},
    {"reportError", "global"},      {"addEventListener", "global"},
    {"removeEventListener", "global"}, {"dispatchEvent", "global"},
    {"ErrorEvent", "global"},       {"PromiseRejectionEvent", "global"},
    {"MessageChannel", "messaging"}, {"MessagePort", "messaging"},
    {"MessageEvent", "messaging"},
    {"SubtleCrypto", "subtle"},     {"CryptoKey", "cryptokeys"},
};

JSValueRef get(JSContextRef ctx, JSValueRef object, const char* name, JSValueRef* exception) {
  // Undefined for anything but an object lets lookups be nested without a check at each step: a
  // missing link passes down the chain as undefined and raises no exception.
  if (!object || !JSValueIsObject(ctx, object)) return JSValueMakeUndefined(ctx);
  JSString key(name);
  return JSObjectGetProperty(ctx, const_cast<JSObjectRef>(object), key.get(), exception);
}

// Replaces whatever the global object has under `name` with a plain non-enumerable property.
void replaceGlobal(JSContextRef ctx, const char* name, JSValueRef value, JSValueRef* exception) {
  JSObjectRef global = JSContextGetGlobalObject(ctx);
  JSString key(name);
  // The accessor has to go before the value is written: a write that met it could run its setter,
  // which is lazySet and leads straight back here. The delete can succeed because install defines
  // the accessors as configurable.
  JSObjectDeleteProperty(ctx, global, key.get(), exception);
  if (!*exception)
    JSObjectSetProperty(ctx, global, key.get(), value, kJSPropertyAttributeDontEnum, exception);
}

}  // namespace

std::string_view WebGlobals::source(std::string_view name) {
  for (std::size_t i = 0; i < web::kEmbeddedSourceCount; ++i)
    if (name == web::kEmbeddedSources[i].name)
      return {web::kEmbeddedSources[i].text, web::kEmbeddedSources[i].size};
  // group takes an empty view to mean an unknown name, so a source without text would be refused
  // the same way.
  return {};
}

JSValueRef WebGlobals::callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef,
                                  std::size_t argc, const JSValueRef argv[],
                                  JSValueRef* exception) {
  const auto* binding = static_cast<const Binding*>(JSObjectGetPrivate(function));
  // The class makes its objects callable even without a binding, as with the one install creates
  // just to reach the shared prototype.
  if (!binding) return JSValueMakeUndefined(ctx);
  // No C++ exception may unwind through the engine's frames.
  try {
    JSValueRef result = binding->native(*binding->self, web::NativeCall{ctx, argc, argv, exception},
                                        binding->index);
    // Null is a normal result here: natives return it after throwing, and also when they have
    // nothing to give back, as lazySet does.
    return result ? result : JSValueMakeUndefined(ctx);
  } catch (...) {
    // A std::bad_alloc from a native, for example, reaches the script as this TypeError.
    web::throwTypeError(web::NativeCall{ctx, argc, argv, exception},
                        "The script host failed in a native call");
  }
  return JSValueMakeUndefined(ctx);
}

JSObjectRef WebGlobals::makeFunction(Native native, std::size_t index) {
  // The function object keeps the address of this element, and its class has no finalizer, so the
  // binding must stay in place for as long as the function can be called.
  bindings_.push_back(Binding{this, native, index});
  return JSObjectMake(ctx_, functionClass_, &bindings_.back());
}

// Everything here is native, so launch compiles no script for the globals: each group's script
// is compiled by the first read of one of its names.
bool WebGlobals::install(JSGlobalContextRef ctx, std::string& failure) {
  ctx_ = ctx;
  origin_ = std::chrono::steady_clock::now();
  // The wall-clock time of the moment origin_ marks, in milliseconds since the epoch. now()
  // measures from origin_ on the steady clock instead, so setting the system clock cannot make it
  // run backwards.
  const double timeOrigin =
      std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "WebNativeFunction";
  definition.callAsFunction = &WebGlobals::callNative;
  functionClass_ = JSClassCreate(&definition);

  JSValueRef exception = nullptr;
  // Reads the shared exception at the time of the call and adds its text to the reason when there
  // is one. It returns false so that install can return its result directly.
  auto fail = [&](const char* what) {
    JSString text =
        exception ? JSString::adopt(JSValueToStringCopy(ctx_, exception, nullptr)) : JSString();
    failure = std::string("the web globals cannot be set up: ") + what +
              (text ? ": " + text.utf8() : std::string());
    return false;
  };

  JSObjectRef global = JSContextGetGlobalObject(ctx_);
  JSValueRef functionConstructor = get(ctx_, global, "Function", &exception);
  JSValueRef functionPrototype = get(ctx_, functionConstructor, "prototype", &exception);
  JSValueRef objectConstructor = get(ctx_, global, "Object", &exception);
  JSValueRef defineProperty = get(ctx_, objectConstructor, "defineProperty", &exception);
  // One check covers the four lookups above, since a missing constructor ends as an undefined
  // defineProperty.
  if (exception || !JSValueIsObject(ctx_, defineProperty)) return fail("no Object.defineProperty");
  // So that call, apply and bind work on the natives as on any function: the class's own
  // prototype, which every object of the class shares, inherits from Function.prototype. Set once
  // here, since setting each function's prototype took most of what installing cost at launch.
  JSObjectRef classPrototype =
      const_cast<JSObjectRef>(JSObjectGetPrototype(ctx_, JSObjectMake(ctx_, functionClass_, nullptr)));
  if (classPrototype && JSValueIsObject(ctx_, classPrototype))
    JSObjectSetPrototype(ctx_, classPrototype, functionPrototype);
  auto function = [&](Native native, std::size_t index = 0) { return makeFunction(native, index); };
  // A failed write is recorded in the shared exception, which install looks at after a batch of
  // calls rather than after each one.
  auto set = [&](JSObjectRef object, const char* name, JSValueRef value) {
    JSString key(name);
    JSObjectSetProperty(ctx_, object, key.get(), value, kJSPropertyAttributeNone, &exception);
  };

  struct Entry {
    const char* name;
    Native native;
  };
  // The names are what the group scripts call, and they can differ from the C++ ones: btoa runs
  // base64Encode. The last entry lets a group ask for natives of its own.
  const Entry entries[] = {
      {"now",
       [](WebGlobals& self, const web::NativeCall& call, std::size_t) { return self.now(call); }},
      {"zlibOpen", &plain<web::zlibOpen>},
      {"zlibPush", &plain<web::zlibPush>},
      {"zlibEnd", &plain<web::zlibEnd>},
      {"encode", &plain<web::textEncode>},
      {"encodeInto", &plain<web::textEncodeInto>},
      {"decoderState", &plain<web::textDecoderState>},
      {"decode", &plain<web::textDecode>},
      {"btoa", &plain<web::base64Encode>},
      {"atob", &plain<web::base64Decode>},
      {"fillRandom", &plain<web::cryptoFillRandom>},
      {"randomUUID", &plain<web::cryptoRandomUUID>},
      {"natives", [](WebGlobals& self, const web::NativeCall& call,
                     std::size_t) { return self.groupNatives(call); }},
  };
  JSObjectRef native = JSObjectMake(ctx_, nullptr, nullptr);
  for (const auto& [name, implementation] : entries) set(native, name, function(implementation));
  // Only C++ holds this object between group loads, so it needs protection from the garbage
  // collector; the same goes for load_ and captured_.
  native_ = ProtectedValue(ctx_, native);
  load_ = ProtectedValue(
      ctx_, function([](WebGlobals& self, const web::NativeCall& call, std::size_t) -> JSValueRef {
        // Converting the argument to a string can run script code and throw, in which case no
        // group is looked up.
        JSString name = JSString::adopt(JSValueToStringCopy(call.ctx, call.arg(0), call.exception));
        if (*call.exception) return nullptr;
        return self.group(call, name.utf8());
      }));

  JSObjectRef captured = JSObjectMake(ctx_, nullptr, nullptr);
  for (const char* name : {"setTimeout", "clearTimeout", "queueMicrotask"})
    set(captured, name, get(ctx_, global, name, &exception));
  // Without a host object or a module registry this is simply undefined, hasFetch is false and
  // install carries on with an undefined getter.
  JSValueRef modules = get(ctx_, get(ctx_, global, "host", &exception), "modules", &exception);
  // Asked first: reading a module the registry lacks would tell the script it misspelt one.
  const bool hasFetch =
      JSValueIsObject(ctx_, modules) &&
      JSObjectHasProperty(ctx_, const_cast<JSObjectRef>(modules), JSString("Fetch").get());
  // The host builds a module's script face on its first read, most of what installing cost, so
  // fetch keeps the prelude's getter of host.modules.Fetch and reads it on first use. Taken now,
  // before the bundle runs, it gives the host's module even once the script has put something in
  // its place.
  JSValueRef fetchGetter = JSValueMakeUndefined(ctx_);
  if (hasFetch) {
    JSValueRef arguments[] = {modules, JSValueMakeString(ctx_, JSString("Fetch").get())};
    JSValueRef describe =
        get(ctx_, get(ctx_, global, "Object", &exception), "getOwnPropertyDescriptor", &exception);
    JSValueRef descriptor = exception || !JSValueIsObject(ctx_, describe)
                                ? nullptr
                                : JSObjectCallAsFunction(ctx_, const_cast<JSObjectRef>(describe),
                                                         nullptr, 2, arguments, &exception);
    // A property that holds a plain value has no "get" in its descriptor, so the getter is then
    // undefined.
    if (descriptor) fetchGetter = get(ctx_, descriptor, "get", &exception);
  }
  set(captured, "fetchModuleGetter", fetchGetter);
  set(captured, "timeOrigin", JSValueMakeNumber(ctx_, timeOrigin));
  // Only a lookup or write that threw counts as a failure; a timer function that does not exist is
  // captured as undefined.
  if (exception) return fail("the host API is not there");
  captured_ = ProtectedValue(ctx_, captured);

  for (std::size_t i = 0; i < std::size(kLazyGlobals); ++i) {
    // Amounts to Object.defineProperty(global, name, {get, set, configurable: true}). The
    // enumerable flag is left out and so defaults to false, while configurable is what lets
    // replaceGlobal delete the accessor later.
    JSObjectRef descriptor = JSObjectMake(ctx_, nullptr, nullptr);
    set(descriptor, "get",
        function([](WebGlobals& self, const web::NativeCall& call,
                    std::size_t index) { return self.lazyGet(call, index); },
                 i));
    set(descriptor, "set",
        function([](WebGlobals& self, const web::NativeCall& call,
                    std::size_t index) { return self.lazySet(call, index); },
                 i));
    set(descriptor, "configurable", JSValueMakeBoolean(ctx_, true));
    JSString name(kLazyGlobals[i].name);
    JSValueRef arguments[] = {global, JSValueMakeString(ctx_, name.get()), descriptor};
    JSObjectCallAsFunction(ctx_, const_cast<JSObjectRef>(defineProperty), nullptr, 3, arguments,
                           &exception);
    // The failing global's name goes into the reason. Accessors defined before it stay on the
    // global object.
    if (exception) return fail(kLazyGlobals[i].name);
  }
  JSString self("self");
  // A self that already exists is kept as it is.
  if (!JSObjectHasProperty(ctx_, global, self.get()))
    JSObjectSetProperty(ctx_, global, self.get(), global, kJSPropertyAttributeDontEnum, &exception);
  if (exception) return fail("self");
  return true;
}

void WebGlobals::teardown() {
  // The protected values are dropped before ctx_ is cleared. bindings_ is left alone, because
  // function objects still alive in the context point into it.
  groups_.clear();
  groupNatives_.clear();
  native_.reset();
  load_.reset();
  captured_.reset();
  // The exchange leaves null behind, so a second teardown does not release the class twice.
  if (functionClass_) JSClassRelease(std::exchange(functionClass_, nullptr));
  // From here on dispatchUncaught answers false without touching the engine.
  ctx_ = nullptr;
}

JSValueRef WebGlobals::group(const web::NativeCall& call, std::string_view name) {
  // A group runs once: later reads, and other groups that ask for it through load_, get the same
  // exports object.
  for (const auto& [loaded, exports] : groups_)
    if (loaded == name) return exports.get();
  const std::string_view text = source(name);
  if (text.empty()) return web::throwTypeError(call, "No such group of web globals");
  // A group that reads its own globals while it loads would otherwise load again, without end.
  if (std::find(loading_.begin(), loading_.end(), name) != loading_.end())
    return web::throwTypeError(call, "A group of web globals needs itself while it loads");
  // If group a asks for b while loading and b asks for a, loading_ holds a and b, and the second
  // request for a is refused above.
  loading_.emplace_back(name);
  // Takes the name off again on every way out, including the early returns. Nested loads have
  // removed theirs by then, so the last element is this one. As groups_ is filled only on success,
  // a group that failed can be tried again.
  struct Loaded {
    std::vector<std::string>& loading;
    ~Loaded() { loading.pop_back(); }
  } loaded{loading_};
  // Embedded sources are ASCII and end in a NUL: the engine keeps them as 8-bit text.
  JSString script = JSString::adopt(JSStringCreateWithUTF8CString(text.data()));
  // Gives each group a script name of its own, so errors and stack traces tell which one they come
  // from.
  JSString url("orvanta://host/web/" + std::string(name) + ".js");
  JSValueRef factory =
      JSEvaluateScript(call.ctx, script.get(), nullptr, url.get(), 1, call.exception);
  if (*call.exception) return nullptr;
  if (!factory || !JSValueIsObject(call.ctx, factory))
    return web::throwTypeError(call, "A group of web globals did not compile to a function");
  // The factory takes these by position: the natives, the loader, then the captured values. It may
  // call the loader while it runs, which enters this method again.
  JSValueRef arguments[] = {native_.get(), load_.get(), captured_.get()};
  JSValueRef exports = JSObjectCallAsFunction(call.ctx, const_cast<JSObjectRef>(factory), nullptr,
                                              3, arguments, call.exception);
  if (*call.exception) return nullptr;
  if (!exports || !JSValueIsObject(call.ctx, exports))
    return web::throwTypeError(call, "A group of web globals exported nothing");
  groups_.emplace_back(std::string(name), ProtectedValue(call.ctx, exports));
  return exports;
}

JSValueRef WebGlobals::lazyGet(const web::NativeCall& call, std::size_t index) {
  const LazyGlobal& entry = kLazyGlobals[index];
  JSValueRef exports = group(call, entry.group);
  if (!exports) return nullptr;
  // A name the group does not export comes back as undefined, and that is then what the global
  // becomes.
  JSValueRef value = get(call.ctx, exports, entry.name, call.exception);
  if (*call.exception) return nullptr;
  // From now on reads find a plain property and no longer come here.
  replaceGlobal(call.ctx, entry.name, value, call.exception);
  return value;
}

JSValueRef WebGlobals::lazySet(const web::NativeCall& call, std::size_t index) {
  // The group is not loaded: a script that assigns its own fetch before reading it never compiles
  // the fetch group through this name.
  replaceGlobal(call.ctx, kLazyGlobals[index].name, call.arg(0), call.exception);
  return nullptr;
}

JSValueRef WebGlobals::reportUncaught(const web::NativeCall& call) {
  if (!reporter_) return nullptr;
  // While this is set, dispatchUncaught answers false, so an error the host raises while reporting
  // does not fire another event. The old value is put back for nested calls: an inner one saves
  // and restores true, and the outermost restores false.
  const bool outer = std::exchange(reporting_, true);
  reporter_(call.arg(0));
  reporting_ = outer;
  return nullptr;
}

bool WebGlobals::cancelUncaughtError(JSValueRef error) {
  return dispatchUncaught("error", 1, &error);
}

bool WebGlobals::cancelUnhandledRejection(JSValueRef promise, JSValueRef reason) {
  const JSValueRef arguments[] = {promise, reason};
  return dispatchUncaught("rejection", 2, arguments);
}

bool WebGlobals::dispatchUncaught(const char* which, std::size_t argc, const JSValueRef argv[]) {
  if (!ctx_ || reporting_) return false;
  JSValueRef exports = nullptr;
  // Searches the loaded groups without loading one. The global addEventListener comes from this
  // group, so until it is loaded no listener can have been added through it.
  for (const auto& [loaded, value] : groups_)
    if (loaded == "global") exports = value.get();
  if (!exports) return false;
  JSValueRef exception = nullptr;
  // The group exports an object named uncaught with one function for each event, "error" taking
  // the error and "rejection" taking the promise and the reason. If either is missing, the event
  // counts as not cancelled.
  JSValueRef uncaught = get(ctx_, exports, "uncaught", &exception);
  JSValueRef dispatch = get(ctx_, uncaught, which, &exception);
  if (exception || !dispatch || !JSValueIsObject(ctx_, dispatch)) return false;
  JSValueRef cancelled = JSObjectCallAsFunction(ctx_, const_cast<JSObjectRef>(dispatch), nullptr,
                                                argc, argv, &exception);
  // A dispatch that itself failed leaves the original to be reported as it would have been.
  return !exception && cancelled && JSValueToBoolean(ctx_, cancelled);
}

JSValueRef WebGlobals::now(const web::NativeCall& call) {
  // Fractional milliseconds since install, so a call 1500 microseconds later gives 1.5.
  return JSValueMakeNumber(call.ctx, std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - origin_)
                                         .count());
}

}  // namespace orvanta
