// The natives behind TextDecoder for the encodings other than UTF-8: a decoder's state between
// calls, and the standard's decode steps around the decoders of WebTextDecoder.h.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/WebGlobals.h"
#include "ScriptHost/WebTextDecoder.h"

namespace orvanta::web {

namespace {

using encoding::Decoder;
using encoding::Sink;

struct DecoderState {
  std::unique_ptr<Decoder> decoder;
  bool isUtf16 = false;
  bool bomSeen = false;
  bool doNotFlush = false;
  std::deque<std::uint8_t> again;
  void reset() {
    decoder->reset();
    bomSeen = false;
    again.clear();
  }
};

JSClassRef legacyDecoderClass() {
  static const JSClassRef cls = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "TextDecoderLegacyState";
    definition.finalize = [](JSObjectRef object) {
      delete static_cast<DecoderState*>(JSObjectGetPrivate(object));
    };
    return JSClassCreate(&definition);
  }();
  return cls;
}

}  // namespace

// legacyDecoderState(name) -> a decoder for one of the standard's encoding names other than UTF-8
JSValueRef legacyDecoderState(const NativeCall& call) {
  const std::string name =
      JSString::adopt(JSValueToStringCopy(call.ctx, call.arg(0), call.exception)).utf8();
  if (*call.exception) return nullptr;
  auto state = std::make_unique<DecoderState>();
  state->decoder = encoding::makeDecoder(name);
  if (!state->decoder) return throwTypeError(call, "TextDecoder: no decoder for this encoding");
  state->isUtf16 = name == "UTF-16LE" || name == "UTF-16BE";
  JSObjectRef object = JSObjectMake(call.ctx, legacyDecoderClass(), state.get());
  if (object) state.release();
  return object;
}

// legacyDecode(state, uint8Array | undefined, fatal, stream, ignoreBOM) -> string, or null when
// `fatal` and the bytes are not of the encoding.
JSValueRef legacyDecode(const NativeCall& call) {
  JSValueRef stateValue = call.arg(0);
  if (!JSValueIsObjectOfClass(call.ctx, stateValue, legacyDecoderClass()))
    return throwTypeError(call, "TextDecoder: not a decoder");
  auto* d = static_cast<DecoderState*>(JSObjectGetPrivate(const_cast<JSObjectRef>(stateValue)));
  DecodeArguments arguments;
  if (!decodeArguments(call, arguments)) return nullptr;
  const auto& [input, fatal, stream, ignoreBOM] = arguments;
  if (!d->doNotFlush) d->reset();
  d->doNotFlush = stream;
  std::u16string out;
  out.reserve(input.size);
  Sink sink{out, d->again};
  sink.fatal = fatal;
  sink.stripBOM = d->isUtf16 && !ignoreBOM && !d->bomSeen;
  sink.first = !d->bomSeen;
  auto drain = [&] {
    while (!d->again.empty() && !sink.failed) {
      const std::uint8_t b = d->again.front();
      d->again.pop_front();
      d->decoder->byte(b, sink);
    }
  };
  for (std::size_t i = 0; i < input.size && !sink.failed; ++i) {
    d->decoder->byte(input.data[i], sink);
    drain();
  }
  // The end of the stream, asked again while it gives bytes back to be read.
  while (!stream && !sink.failed) {
    d->decoder->end(sink);
    if (d->again.empty()) break;
    drain();
  }
  if (!sink.first) d->bomSeen = true;
  if (sink.failed) {
    d->reset();
    return JSValueMakeNull(call.ctx);
  }
  return makeString(call.ctx, out.data(), out.size());
}

}  // namespace orvanta::web
