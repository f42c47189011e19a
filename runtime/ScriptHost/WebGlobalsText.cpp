// The natives behind TextEncoder, TextDecoder, atob and btoa: UTF-8 as the Encoding standard
// has it, and the HTML standard's forgiving Base64.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/JSStringUnits.h"
#include "ScriptHost/WebGlobals.h"
#include "ScriptHost/WebUtf8Encoder.h"

namespace orvanta::web {

namespace {

JSString stringArgument(const NativeCall& call, std::size_t index) {
  return JSString::adopt(JSValueToStringCopy(call.ctx, call.arg(index), call.exception));
}

// ---- the UTF-8 decoder ----

struct Utf8Decoder {
  char32_t codePoint = 0;
  int bytesNeeded = 0;
  int bytesSeen = 0;
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  bool bomSeen = false;
  bool doNotFlush = false;

  void reset() { *this = Utf8Decoder{}; }
};

JSClassRef decoderClass() {
  static const JSClassRef cls = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "TextDecoderState";
    definition.finalize = [](JSObjectRef object) {
      delete static_cast<Utf8Decoder*>(JSObjectGetPrivate(object));
    };
    return JSClassCreate(&definition);
  }();
  return cls;
}

void appendCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Runs the decoder over `bytes`, then over the end of the stream unless `stream`. False at the
// first error when `fatal`.
bool decodeUtf8(Utf8Decoder& d, const std::uint8_t* bytes, std::size_t size, bool stream,
                bool fatal, bool ignoreBOM, std::u16string& out) {
  out.reserve(out.size() + size);
  auto emit = [&](char32_t c) {
    if (!d.bomSeen) {
      d.bomSeen = true;
      if (!ignoreBOM && c == 0xFEFF) return;
    }
    appendCodePoint(out, c);
  };
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t b = bytes[i];
    if (d.bytesNeeded == 0) {
      if (b < 0x80) {
        if (!d.bomSeen) {
          emit(b);
          ++i;
          continue;
        }
        // The common case: a run of ASCII, found eight bytes at a time.
        std::size_t end = i;
        for (; end + 8 <= size; end += 8) {
          std::uint64_t word;
          std::memcpy(&word, bytes + end, sizeof word);
          if (word & 0x8080808080808080ull) break;
        }
        while (end < size && bytes[end] < 0x80) ++end;
        const std::size_t at = out.size();
        out.resize(at + (end - i));
        for (std::size_t k = i; k < end; ++k) out[at + (k - i)] = bytes[k];
        i = end;
        continue;
      }
      ++i;
      if (b >= 0xC2 && b <= 0xDF) {
        d.bytesNeeded = 1;
        d.codePoint = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) d.lower = 0xA0;
        if (b == 0xED) d.upper = 0x9F;
        d.bytesNeeded = 2;
        d.codePoint = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) d.lower = 0x90;
        if (b == 0xF4) d.upper = 0x8F;
        d.bytesNeeded = 3;
        d.codePoint = b & 0x07;
      } else {
        if (fatal) return false;
        emit(0xFFFD);
      }
      continue;
    }
    if (b < d.lower || b > d.upper) {
      // The byte is not consumed: it starts whatever comes next.
      d.codePoint = 0;
      d.bytesNeeded = d.bytesSeen = 0;
      d.lower = 0x80;
      d.upper = 0xBF;
      if (fatal) return false;
      emit(0xFFFD);
      continue;
    }
    ++i;
    d.lower = 0x80;
    d.upper = 0xBF;
    d.codePoint = (d.codePoint << 6) | (b & 0x3F);
    if (++d.bytesSeen == d.bytesNeeded) {
      const char32_t c = d.codePoint;
      d.codePoint = 0;
      d.bytesNeeded = d.bytesSeen = 0;
      emit(c);
    }
  }
  if (!stream && d.bytesNeeded != 0) {
    d.codePoint = 0;
    d.bytesNeeded = d.bytesSeen = 0;
    d.lower = 0x80;
    d.upper = 0xBF;
    if (fatal) return false;
    emit(0xFFFD);
  }
  return true;
}

// ---- Base64 ----

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

bool isAsciiWhitespace(char16_t c) {
  return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ';
}

}  // namespace

// encode(string) -> Uint8Array of its UTF-8, lone surrogates as U+FFFD. The array is the
// engine's own, so its memory counts towards collection like any other; it is sized exactly by a
// counting pass, which costs less than writing into a worst-case buffer and shrinking it.
JSValueRef textEncode(const NativeCall& call) {
  JSString text = stringArgument(call, 0);
  if (*call.exception) return nullptr;
  const StringUnits units = stringUnits(text.get());
  const std::size_t size = utf8Length(units);
  JSObjectRef array =
      JSObjectMakeTypedArray(call.ctx, kJSTypedArrayTypeUint8Array, size, call.exception);
  if (!array || size == 0) return array;
  ViewBytes target;
  if (!typedArrayBytes(call.ctx, array, target) || target.size != size)
    return throwTypeError(call, "TextEncoder.encode: no memory for the result");
  if (units.latin1 && size == units.length) {
    std::memcpy(target.data, units.latin1, size);
  } else {
    std::size_t written = 0;
    encodeUtf8(units, target.data, size, written);
  }
  return array;
}

// encodeInto(string, uint8Array) -> [read, written]: as much of the string as fits, never part
// of a character.
JSValueRef textEncodeInto(const NativeCall& call) {
  JSString text = stringArgument(call, 0);
  if (*call.exception) return nullptr;
  ViewBytes target;
  if (!typedArrayBytes(call.ctx, call.arg(1), target))
    return throwTypeError(call, "TextEncoder.encodeInto: the destination must be a Uint8Array");
  std::size_t written = 0;
  const std::size_t read = encodeUtf8(stringUnits(text.get()), target.data, target.size, written);
  JSValueRef counts[] = {JSValueMakeNumber(call.ctx, static_cast<double>(read)),
                         JSValueMakeNumber(call.ctx, static_cast<double>(written))};
  return JSObjectMakeArray(call.ctx, 2, counts, call.exception);
}

JSValueRef textDecoderState(const NativeCall& call) {
  auto state = std::make_unique<Utf8Decoder>();
  JSObjectRef object = JSObjectMake(call.ctx, decoderClass(), state.get());
  if (object) state.release();
  return object;
}

// decode(state, uint8Array | undefined, fatal, stream, ignoreBOM) -> string, or null when `fatal`
// and the bytes are not UTF-8.
JSValueRef textDecode(const NativeCall& call) {
  JSValueRef stateValue = call.arg(0);
  if (!JSValueIsObjectOfClass(call.ctx, stateValue, decoderClass()))
    return throwTypeError(call, "TextDecoder: not a decoder");
  auto* d = static_cast<Utf8Decoder*>(JSObjectGetPrivate(const_cast<JSObjectRef>(stateValue)));
  DecodeArguments arguments;
  if (!decodeArguments(call, arguments)) return nullptr;
  const auto& [input, fatal, stream, ignoreBOM] = arguments;
  if (!d->doNotFlush) d->reset();
  d->doNotFlush = stream;
  std::u16string out;
  if (!decodeUtf8(*d, input.data, input.size, stream, fatal, ignoreBOM, out)) {
    d->reset();
    return JSValueMakeNull(call.ctx);
  }
  return makeString(call.ctx, out.data(), out.size());
}

// btoa(string) -> Base64, or null when a character is outside Latin-1.
JSValueRef base64Encode(const NativeCall& call) {
  JSString text = stringArgument(call, 0);
  if (*call.exception) return nullptr;
  const JSChar* units = JSStringGetCharactersPtr(text.get());
  const std::size_t length = JSStringGetLength(text.get());
  std::u16string out;
  out.reserve((length + 2) / 3 * 4);
  std::uint32_t group = 0;
  int filled = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (units[i] > 0xFF) return JSValueMakeNull(call.ctx);
    group = (group << 8) | units[i];
    if (++filled == 3) {
      for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(group >> shift) & 63]);
      group = 0;
      filled = 0;
    }
  }
  if (filled == 1) {
    out.push_back(kAlphabet[(group >> 2) & 63]);
    out.push_back(kAlphabet[(group << 4) & 63]);
    out.append(u"==");
  } else if (filled == 2) {
    out.push_back(kAlphabet[(group >> 10) & 63]);
    out.push_back(kAlphabet[(group >> 4) & 63]);
    out.push_back(kAlphabet[(group << 2) & 63]);
    out.push_back(u'=');
  }
  return makeString(call.ctx, out.data(), out.size());
}

// atob(string) -> the decoded bytes as a string of code units 0 to 255, or null when the input
// is not forgiving Base64.
JSValueRef base64Decode(const NativeCall& call) {
  JSString text = stringArgument(call, 0);
  if (*call.exception) return nullptr;
  const JSChar* units = JSStringGetCharactersPtr(text.get());
  const std::size_t length = JSStringGetLength(text.get());
  std::u16string data;
  data.reserve(length);
  for (std::size_t i = 0; i < length; ++i)
    if (!isAsciiWhitespace(units[i])) data.push_back(units[i]);
  if (data.size() % 4 == 0 && !data.empty() && data.back() == u'=') {
    data.pop_back();
    if (!data.empty() && data.back() == u'=') data.pop_back();
  }
  if (data.size() % 4 == 1) return JSValueMakeNull(call.ctx);
  std::u16string out;
  out.reserve(data.size() / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char16_t c : data) {
    const int value = base64Value(c);
    if (value < 0) return JSValueMakeNull(call.ctx);
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char16_t>((buffer >> bits) & 0xFF));
    }
  }
  return makeString(call.ctx, out.data(), out.size());
}

}  // namespace orvanta::web
