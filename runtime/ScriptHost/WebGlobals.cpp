#include "ScriptHost/WebGlobals.h"

#include <cstdlib>
#include <utility>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/WebGlobalsSources.h"

namespace orvanta {

namespace web {

bool typedArrayBytes(JSContextRef ctx, JSValueRef value, ViewBytes& out) {
  const JSTypedArrayType type = JSValueGetTypedArrayType(ctx, value, nullptr);
  if (type == kJSTypedArrayTypeNone || type == kJSTypedArrayTypeArrayBuffer) return false;
  auto object = const_cast<JSObjectRef>(value);
  JSValueRef exception = nullptr;
  // The pointer is the start of the whole buffer, not of the view.
  auto* base = static_cast<std::uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, object, &exception));
  const std::size_t offset = JSObjectGetTypedArrayByteOffset(ctx, object, &exception);
  const std::size_t size = JSObjectGetTypedArrayByteLength(ctx, object, &exception);
  if (exception) return false;
  out.data = base ? base + offset : nullptr;
  out.size = base ? size : 0;
  out.type = type;
  return true;
}

JSValueRef adoptAsUint8Array(JSContextRef ctx, std::uint8_t* data, std::size_t size,
                             JSValueRef* exception) {
  JSObjectRef array = JSObjectMakeTypedArrayWithBytesNoCopy(
      ctx, kJSTypedArrayTypeUint8Array, data, size, [](void* bytes, void*) { std::free(bytes); },
      nullptr, exception);
  if (!array) std::free(data);
  return array;
}

JSValueRef makeString(JSContextRef ctx, const char16_t* characters, std::size_t length) {
  JSString text = JSString::adopt(
      JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(characters), length));
  return JSValueMakeString(ctx, text.get());
}

JSValueRef throwTypeError(const NativeCall& call, const char* message) {
  JSString text(message);
  JSValueRef argument = JSValueMakeString(call.ctx, text.get());
  JSValueRef exception = nullptr;
  JSObjectRef global = JSContextGetGlobalObject(call.ctx);
  JSString name("TypeError");
  JSValueRef constructor = JSObjectGetProperty(call.ctx, global, name.get(), &exception);
  JSObjectRef error = nullptr;
  if (!exception && constructor && JSValueIsObject(call.ctx, constructor))
    error = JSObjectCallAsConstructor(call.ctx, const_cast<JSObjectRef>(constructor), 1, &argument,
                                      &exception);
  if (!error) error = JSObjectMakeError(call.ctx, 1, &argument, nullptr);
  *call.exception = exception ? exception : error;
  return nullptr;
}

}  // namespace web

namespace {

template <JSValueRef (*F)(const web::NativeCall&)>
JSValueRef plain(WebGlobals&, const web::NativeCall& call) {
  return F(call);
}

}  // namespace

std::string_view WebGlobals::source(std::string_view name) {
  for (std::size_t i = 0; i < web::kEmbeddedSourceCount; ++i)
    if (name == web::kEmbeddedSources[i].name)
      return {web::kEmbeddedSources[i].text, web::kEmbeddedSources[i].size};
  return {};
}

JSValueRef WebGlobals::callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef,
                                  std::size_t argc, const JSValueRef argv[],
                                  JSValueRef* exception) {
  const auto* binding = static_cast<const Binding*>(JSObjectGetPrivate(function));
  if (!binding) return JSValueMakeUndefined(ctx);
  // No C++ exception may unwind through the engine's frames.
  try {
    JSValueRef result =
        binding->native(*binding->self, web::NativeCall{ctx, argc, argv, exception});
    return result ? result : JSValueMakeUndefined(ctx);
  } catch (...) {
    web::throwTypeError(web::NativeCall{ctx, argc, argv, exception},
                        "The script host failed in a native call");
  }
  return JSValueMakeUndefined(ctx);
}

JSObjectRef WebGlobals::makeFunction(Native native) {
  bindings_.push_back(Binding{this, native});
  return JSObjectMake(ctx_, functionClass_, &bindings_.back());
}

bool WebGlobals::install(JSGlobalContextRef ctx, std::string& failure) {
  ctx_ = ctx;
  origin_ = std::chrono::steady_clock::now();
  const double timeOrigin =
      std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "WebNativeFunction";
  definition.callAsFunction = &WebGlobals::callNative;
  functionClass_ = JSClassCreate(&definition);

  auto describe = [&](JSValueRef exception) {
    JSString text = JSString::adopt(JSValueToStringCopy(ctx_, exception, nullptr));
    return text ? text.utf8() : std::string("an exception");
  };

  const std::string_view installer = source("install");
  JSString installerText = JSString::adopt(JSStringCreateWithUTF8CString(installer.data()));
  JSString installerURL("orvanta://host/web/install.js");
  JSValueRef exception = nullptr;
  JSValueRef installFunction =
      JSEvaluateScript(ctx_, installerText.get(), nullptr, installerURL.get(), 1, &exception);
  if (exception || !installFunction || !JSValueIsObject(ctx_, installFunction)) {
    failure = "the web globals do not compile: " + (exception ? describe(exception) : "");
    return false;
  }
  auto installObject = const_cast<JSObjectRef>(installFunction);
  JSValueRef functionPrototype = JSObjectGetPrototype(ctx_, installObject);

  struct Entry {
    const char* name;
    Native native;
  };
  const Entry entries[] = {
      {"source",
       [](WebGlobals& self, const web::NativeCall& call) { return self.loadSource(call); }},
      {"now", [](WebGlobals& self, const web::NativeCall& call) { return self.now(call); }},
      {"encode", &plain<web::textEncode>},
      {"encodeInto", &plain<web::textEncodeInto>},
      {"decoderState", &plain<web::textDecoderState>},
      {"decode", &plain<web::textDecode>},
      {"btoa", &plain<web::base64Encode>},
      {"atob", &plain<web::base64Decode>},
      {"fillRandom", &plain<web::cryptoFillRandom>},
      {"randomUUID", &plain<web::cryptoRandomUUID>},
  };
  JSObjectRef native = JSObjectMake(ctx_, nullptr, nullptr);
  for (const auto& [name, function] : entries) {
    JSObjectRef object = makeFunction(function);
    // So that call, apply and bind work on it as on any function.
    JSObjectSetPrototype(ctx_, object, functionPrototype);
    JSString key(name);
    JSObjectSetProperty(ctx_, native, key.get(), object, kJSPropertyAttributeReadOnly, &exception);
    if (exception) {
      failure = "the web globals cannot be set up: " + describe(exception);
      return false;
    }
  }
  JSValueRef arguments[] = {native, JSValueMakeNumber(ctx_, timeOrigin)};
  JSObjectCallAsFunction(ctx_, installObject, nullptr, 2, arguments, &exception);
  if (exception) {
    failure = "the web globals cannot be installed: " + describe(exception);
    return false;
  }
  return true;
}

void WebGlobals::teardown() {
  if (functionClass_) JSClassRelease(std::exchange(functionClass_, nullptr));
  ctx_ = nullptr;
}

JSValueRef WebGlobals::loadSource(const web::NativeCall& call) {
  JSString nameText = JSString::adopt(JSValueToStringCopy(call.ctx, call.arg(0), call.exception));
  if (*call.exception) return nullptr;
  const std::string name = nameText.utf8();
  const std::string_view text = source(name);
  if (text.empty() || name == "install") return web::throwTypeError(call, "No such web global");
  // Embedded sources are ASCII and end in a NUL: the engine keeps them as 8-bit text.
  JSString script = JSString::adopt(JSStringCreateWithUTF8CString(text.data()));
  JSString url("orvanta://host/web/" + name + ".js");
  return JSEvaluateScript(call.ctx, script.get(), nullptr, url.get(), 1, call.exception);
}

JSValueRef WebGlobals::now(const web::NativeCall& call) {
  return JSValueMakeNumber(call.ctx, std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - origin_)
                                         .count());
}

}  // namespace orvanta
