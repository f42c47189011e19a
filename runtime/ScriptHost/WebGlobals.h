#pragma once
// The web platform's common globals (TextEncoder, crypto, URL, fetch, ...) that npm packages take
// for granted. Internal to the script host; everything here runs on the JS thread.
//
// Launch pays only for lazy properties on the global object, set up natively: each group of
// globals (a script in web/, or the vendored URL parser) is compiled the first time a script
// reads one of its names, and the native functions behind them do nothing until called.

#include <JavaScriptCore/JavaScript.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ScriptHost/JSHandles.h"

namespace orvanta {

namespace web {

struct NativeCall {
  JSContextRef ctx;
  std::size_t argc;
  const JSValueRef* argv;
  JSValueRef* exception;
  JSValueRef arg(std::size_t i) const { return i < argc ? argv[i] : JSValueMakeUndefined(ctx); }
};

// The bytes a typed array views, valid until the next call into the engine.
struct ViewBytes {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  JSTypedArrayType type = kJSTypedArrayTypeNone;
};
// False when `value` is not a typed array (DataView and Float16Array included: the C API does
// not see into them).
bool typedArrayBytes(JSContextRef ctx, JSValueRef value, ViewBytes& out);

// What both TextDecoder natives are called with, after their state:
// (state, uint8Array | undefined, fatal, stream, ignoreBOM).
struct DecodeArguments {
  ViewBytes input;
  bool fatal = false;
  bool stream = false;
  bool ignoreBOM = false;
};
// False, with the script's TypeError thrown, when the input is neither undefined nor a view.
bool decodeArguments(const NativeCall& call, DecodeArguments& out);

// A Uint8Array that takes over `data`, which must come from std::malloc.
JSValueRef adoptAsUint8Array(JSContextRef ctx, std::uint8_t* data, std::size_t size,
                             JSValueRef* exception);
JSValueRef makeString(JSContextRef ctx, const char16_t* characters, std::size_t length);
JSValueRef throwTypeError(const NativeCall& call, const char* message);

// The natives of each group, defined in the group's own file.
JSValueRef zlibOpen(const NativeCall& call);
JSValueRef zlibPush(const NativeCall& call);
JSValueRef zlibEnd(const NativeCall& call);
JSValueRef textEncode(const NativeCall& call);
JSValueRef textEncodeInto(const NativeCall& call);
JSValueRef textDecoderState(const NativeCall& call);
JSValueRef textDecode(const NativeCall& call);
JSValueRef base64Encode(const NativeCall& call);
JSValueRef base64Decode(const NativeCall& call);
JSValueRef cryptoFillRandom(const NativeCall& call);
JSValueRef cryptoRandomUUID(const NativeCall& call);
JSValueRef navigatorInfo(const NativeCall& call);
JSValueRef legacyDecoderState(const NativeCall& call);
JSValueRef legacyDecode(const NativeCall& call);
// crypto.subtle's natives (WebGlobalsSubtle*.cpp).
JSValueRef subtleDigest(const NativeCall& call);
JSValueRef subtleHmac(const NativeCall& call);
JSValueRef subtleAes(const NativeCall& call);
JSValueRef subtlePbkdf2(const NativeCall& call);
JSValueRef subtleHkdf(const NativeCall& call);
JSValueRef subtleRandom(const NativeCall& call);
JSValueRef subtleGenerateKeyPair(const NativeCall& call);
JSValueRef subtleKeyInfo(const NativeCall& call);
JSValueRef subtleKeyFromParts(const NativeCall& call);
JSValueRef subtleKeyParts(const NativeCall& call);
JSValueRef subtleSign(const NativeCall& call);
JSValueRef subtleVerify(const NativeCall& call);
JSValueRef subtleRsaOaep(const NativeCall& call);
JSValueRef subtleDerive(const NativeCall& call);

}  // namespace web

class WebGlobals {
 public:
  WebGlobals() = default;
  WebGlobals(const WebGlobals&) = delete;
  WebGlobals& operator=(const WebGlobals&) = delete;

  // Puts the globals on the context's global object as lazy properties: reading one compiles its
  // group and replaces the property with the value, a plain writable, configurable,
  // non-enumerable property like the web's own; assigning to one first simply replaces it.
  // Reads `host.modules.Fetch`, the timer functions and `queueMicrotask` from the global object
  // once, here, so a script that replaces them later does not change what fetch and AbortSignal
  // use. False with a reason on failure.
  bool install(JSGlobalContextRef ctx, std::string& failure);
  // Drops every reference into the context; call before the context is released.
  void teardown();

  // How the host reports an exception nothing caught; reportError and the listeners of the
  // global's "error" event report through it.
  void setReporter(std::function<void(JSValueRef error)> reporter) { reporter_ = std::move(reporter); }
  // The global's "error" and "unhandledrejection" events, for the host to dispatch before it
  // reports: true when a listener cancelled the event, so the host reports nothing. Costs nothing
  // until a script has read one of the global's listener functions.
  bool cancelUncaughtError(JSValueRef error);
  bool cancelUnhandledRejection(JSValueRef promise, JSValueRef reason);

  // The embedded script of one group (NUL-terminated), or an empty view for an unknown name.
  static std::string_view source(std::string_view name);

 private:
  using Native = JSValueRef (*)(WebGlobals&, const web::NativeCall&, std::size_t index);
  struct Binding {
    WebGlobals* self;
    Native native;
    std::size_t index;
  };

  static JSValueRef callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef thisObject,
                               std::size_t argc, const JSValueRef argv[], JSValueRef* exception);
  JSObjectRef makeFunction(Native native, std::size_t index = 0);
  // The exports of a group, compiled and run on first use.
  JSValueRef group(const web::NativeCall& call, std::string_view name);
  JSValueRef lazyGet(const web::NativeCall& call, std::size_t index);
  JSValueRef lazySet(const web::NativeCall& call, std::size_t index);
  JSValueRef now(const web::NativeCall& call);
  JSValueRef reportUncaught(const web::NativeCall& call);
  // natives(group) -> the natives of a group that has its own (WebGlobalsGroupNatives.cpp), made
  // when the group first asks for them rather than at launch.
  JSValueRef groupNatives(const web::NativeCall& call);
  bool dispatchUncaught(const char* which, std::size_t argc, const JSValueRef argv[]);

  JSGlobalContextRef ctx_ = nullptr;
  JSClassRef functionClass_ = nullptr;
  std::deque<Binding> bindings_;  // function objects point into it; elements never move
  std::chrono::steady_clock::time_point origin_;
  ProtectedValue native_;    // the natives every group is given
  ProtectedValue load_;      // group(name), for groups that need another
  ProtectedValue captured_;  // what install read from the global object
  std::deque<std::pair<std::string, ProtectedValue>> groups_;
  std::deque<std::pair<std::string, ProtectedValue>> groupNatives_;
  std::vector<std::string> loading_;  // the groups being compiled and run, innermost last
  std::function<void(JSValueRef)> reporter_;
  bool reporting_ = false;  // an exception goes to the report without an event of its own
};

}  // namespace orvanta
