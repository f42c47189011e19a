// TextDecoder's decoders for the encodings other than UTF-8: UTF-16, the single-byte encodings,
// x-user-defined and the Chinese, Japanese and Korean multi-byte ones, each the Encoding
// standard's own decoder algorithm over the index tables of WebEncodingIndexes.h.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/WebEncodingIndexes.h"
#include "ScriptHost/WebGlobals.h"

namespace orvanta::web {

namespace {

using encoding::Index;

// Where a decoder's results go. A decoder may also give bytes back to be read again before the
// rest of the input, as the standard's "prepend" does.
struct Sink {
  std::u16string& out;
  std::deque<std::uint8_t>& again;
  bool failed = false;
  bool fatal = false;
  bool stripBOM = false;  // the next code point is dropped if it is U+FEFF
  bool first = true;

  void emit(char32_t c) {
    if (first) {
      first = false;
      if (stripBOM && c == 0xFEFF) return;
    }
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
      return;
    }
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
  void error() {
    if (fatal) failed = true;
    emit(0xFFFD);
  }
  void prepend(std::uint8_t b) { again.push_front(b); }
};

constexpr bool isAscii(std::uint8_t b) {
  return b < 0x80;
}

class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual void byte(std::uint8_t b, Sink& sink) = 0;
  virtual void end(Sink& sink) = 0;
  virtual void reset() = 0;
};

class SingleByteDecoder final : public Decoder {
 public:
  explicit SingleByteDecoder(const Index& index) : index_(index) {}
  void byte(std::uint8_t b, Sink& sink) override {
    if (isAscii(b)) return sink.emit(b);
    const char32_t c = index_[b - 0x80];
    if (c) return sink.emit(c);
    sink.error();
  }
  void end(Sink&) override {}
  void reset() override {}

 private:
  const Index& index_;
};

class UserDefinedDecoder final : public Decoder {
 public:
  void byte(std::uint8_t b, Sink& sink) override { sink.emit(isAscii(b) ? b : 0xF780 + b - 0x80); }
  void end(Sink&) override {}
  void reset() override {}
};

class Utf16Decoder final : public Decoder {
 public:
  explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
  void byte(std::uint8_t b, Sink& sink) override {
    if (lead_ < 0) {
      lead_ = b;
      return;
    }
    const char16_t unit = bigEndian_ ? static_cast<char16_t>((lead_ << 8) | b)
                                     : static_cast<char16_t>((b << 8) | lead_);
    lead_ = -1;
    if (surrogate_) {
      const char16_t high = surrogate_;
      surrogate_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF)
        return sink.emit(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
                         (unit - 0xDC00));
      // The unit after a lone high surrogate is read again on its own.
      const std::uint8_t first = bigEndian_ ? unit >> 8 : unit & 0xFF;
      const std::uint8_t second = bigEndian_ ? unit & 0xFF : unit >> 8;
      sink.prepend(second);
      sink.prepend(first);
      return sink.error();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      surrogate_ = unit;
      return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) return sink.error();
    sink.emit(unit);
  }
  void end(Sink& sink) override {
    if (lead_ >= 0 || surrogate_) {
      reset();
      sink.error();
    }
  }
  void reset() override {
    lead_ = -1;
    surrogate_ = 0;
  }

 private:
  bool bigEndian_;
  int lead_ = -1;
  char16_t surrogate_ = 0;
};

class Gb18030Decoder final : public Decoder {
 public:
  void byte(std::uint8_t b, Sink& sink) override {
    if (third_) {
      if (b < 0x30 || b > 0x39) {
        sink.prepend(b);
        sink.prepend(third_);
        sink.prepend(second_);
        reset();
        return sink.error();
      }
      const std::uint32_t pointer = (first_ - 0x81u) * 12600 + (second_ - 0x30u) * 1260 +
                                    (third_ - 0x81u) * 10 + b - 0x30u;
      reset();
      const char32_t c = encoding::gb18030RangesCodePoint(pointer);
      return c ? sink.emit(c) : sink.error();
    }
    if (second_) {
      if (b >= 0x81 && b <= 0xFE) {
        third_ = b;
        return;
      }
      sink.prepend(b);
      sink.prepend(second_);
      reset();
      return sink.error();
    }
    if (first_) {
      if (b >= 0x30 && b <= 0x39) {
        second_ = b;
        return;
      }
      const std::uint8_t lead = first_;
      first_ = 0;
      if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE)) {
        const std::uint32_t pointer = (lead - 0x81u) * 190 + (b - (b < 0x7F ? 0x40u : 0x41u));
        if (const char32_t c = encoding::gb18030Index()[pointer]) return sink.emit(c);
      }
      if (isAscii(b)) sink.prepend(b);
      return sink.error();
    }
    if (isAscii(b)) return sink.emit(b);
    if (b == 0x80) return sink.emit(0x20AC);
    if (b >= 0x81 && b <= 0xFE) {
      first_ = b;
      return;
    }
    sink.error();
  }
  void end(Sink& sink) override {
    if (first_ || second_ || third_) {
      reset();
      sink.error();
    }
  }
  void reset() override { first_ = second_ = third_ = 0; }

 private:
  std::uint8_t first_ = 0, second_ = 0, third_ = 0;
};

class Big5Decoder final : public Decoder {
 public:
  void byte(std::uint8_t b, Sink& sink) override {
    if (lead_) {
      const std::uint8_t lead = lead_;
      lead_ = 0;
      if ((b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE)) {
        const std::uint32_t pointer = (lead - 0x81u) * 157 + (b - (b < 0x7F ? 0x40u : 0x62u));
        // Four pointers stand for a letter and a combining mark.
        switch (pointer) {
          case 1133:
            sink.emit(0x00CA);
            return sink.emit(0x0304);
          case 1135:
            sink.emit(0x00CA);
            return sink.emit(0x030C);
          case 1164:
            sink.emit(0x00EA);
            return sink.emit(0x0304);
          case 1166:
            sink.emit(0x00EA);
            return sink.emit(0x030C);
          default:
            break;
        }
        if (const char32_t c = encoding::big5Index()[pointer]) return sink.emit(c);
      }
      if (isAscii(b)) sink.prepend(b);
      return sink.error();
    }
    if (isAscii(b)) return sink.emit(b);
    if (b >= 0x81 && b <= 0xFE) {
      lead_ = b;
      return;
    }
    sink.error();
  }
  void end(Sink& sink) override {
    if (lead_) {
      lead_ = 0;
      sink.error();
    }
  }
  void reset() override { lead_ = 0; }

 private:
  std::uint8_t lead_ = 0;
};

class EucJpDecoder final : public Decoder {
 public:
  void byte(std::uint8_t b, Sink& sink) override {
    if (lead_ == 0x8E && b >= 0xA1 && b <= 0xDF) {
      lead_ = 0;
      return sink.emit(0xFF61 - 0xA1 + b);
    }
    if (lead_ == 0x8F && b >= 0xA1 && b <= 0xFE) {
      jis0212_ = true;
      lead_ = b;
      return;
    }
    if (lead_) {
      const std::uint8_t lead = lead_;
      lead_ = 0;
      const bool jis0212 = jis0212_;
      jis0212_ = false;
      if (lead >= 0xA1 && lead <= 0xFE && b >= 0xA1 && b <= 0xFE) {
        const std::uint32_t pointer = (lead - 0xA1u) * 94 + b - 0xA1u;
        const Index& index = jis0212 ? encoding::jis0212Index() : encoding::jis0208Index();
        if (pointer < index.size() && index[pointer]) return sink.emit(index[pointer]);
      }
      if (isAscii(b)) sink.prepend(b);
      return sink.error();
    }
    if (isAscii(b)) return sink.emit(b);
    if (b == 0x8E || b == 0x8F || (b >= 0xA1 && b <= 0xFE)) {
      lead_ = b;
      return;
    }
    sink.error();
  }
  void end(Sink& sink) override {
    if (lead_) {
      reset();
      sink.error();
    }
  }
  void reset() override {
    lead_ = 0;
    jis0212_ = false;
  }

 private:
  std::uint8_t lead_ = 0;
  bool jis0212_ = false;
};

class ShiftJisDecoder final : public Decoder {
 public:
  void byte(std::uint8_t b, Sink& sink) override {
    if (lead_) {
      const std::uint8_t lead = lead_;
      lead_ = 0;
      if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC)) {
        const std::uint32_t pointer = (lead - (lead < 0xA0 ? 0x81u : 0xC1u)) * 188 +
                                      b - (b < 0x7F ? 0x40u : 0x41u);
        if (pointer >= 8836 && pointer <= 10715) return sink.emit(0xE000 - 8836 + pointer);
        if (const char32_t c = encoding::jis0208Index()[pointer]) return sink.emit(c);
      }
      if (isAscii(b)) sink.prepend(b);
      return sink.error();
    }
    if (isAscii(b) || b == 0x80) return sink.emit(b);
    if (b >= 0xA1 && b <= 0xDF) return sink.emit(0xFF61 - 0xA1 + b);
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      lead_ = b;
      return;
    }
    sink.error();
  }
  void end(Sink& sink) override {
    if (lead_) {
      lead_ = 0;
      sink.error();
    }
  }
  void reset() override { lead_ = 0; }

 private:
  std::uint8_t lead_ = 0;
};

class EucKrDecoder final : public Decoder {
 public:
  void byte(std::uint8_t b, Sink& sink) override {
    if (lead_) {
      const std::uint8_t lead = lead_;
      lead_ = 0;
      if (b >= 0x41 && b <= 0xFE) {
        const std::uint32_t pointer = (lead - 0x81u) * 190 + (b - 0x41u);
        if (const char32_t c = encoding::eucKrIndex()[pointer]) return sink.emit(c);
      }
      if (isAscii(b)) sink.prepend(b);
      return sink.error();
    }
    if (isAscii(b)) return sink.emit(b);
    if (b >= 0x81 && b <= 0xFE) {
      lead_ = b;
      return;
    }
    sink.error();
  }
  void end(Sink& sink) override {
    if (lead_) {
      lead_ = 0;
      sink.error();
    }
  }
  void reset() override { lead_ = 0; }

 private:
  std::uint8_t lead_ = 0;
};

class Iso2022JpDecoder final : public Decoder {
  enum class State { ascii, roman, katakana, leadByte, trailByte, escapeStart, escape };

 public:
  void byte(std::uint8_t b, Sink& sink) override {
    switch (state_) {
      case State::ascii:
      case State::roman:
      case State::katakana:
      case State::leadByte:
        return text(b, sink);
      case State::trailByte:
        if (b == 0x1B) {
          state_ = State::escapeStart;
          return sink.error();
        }
        if (b >= 0x21 && b <= 0x7E) {
          state_ = State::leadByte;
          const std::uint32_t pointer = (lead_ - 0x21u) * 94 + b - 0x21u;
          if (const char32_t c = encoding::jis0208Index()[pointer]) return sink.emit(c);
          return sink.error();
        }
        state_ = State::leadByte;
        return sink.error();
      case State::escapeStart:
        if (b == 0x24 || b == 0x28) {
          lead_ = b;
          state_ = State::escape;
          return;
        }
        sink.prepend(b);
        output_ = false;
        state_ = outputState_;
        return sink.error();
      case State::escape: {
        const std::uint8_t lead = lead_;
        lead_ = 0;
        State next = State::escape;
        if (lead == 0x28 && b == 0x42) next = State::ascii;
        if (lead == 0x28 && b == 0x4A) next = State::roman;
        if (lead == 0x28 && b == 0x49) next = State::katakana;
        if (lead == 0x24 && (b == 0x40 || b == 0x42)) next = State::leadByte;
        if (next != State::escape) {
          state_ = outputState_ = next;
          const bool output = output_;
          output_ = true;
          // Two escapes in a row with nothing between them are an error.
          if (output) sink.error();
          return;
        }
        sink.prepend(b);
        sink.prepend(lead);
        output_ = false;
        state_ = outputState_;
        return sink.error();
      }
    }
  }
  void end(Sink& sink) override {
    if (state_ == State::trailByte || state_ == State::escapeStart || state_ == State::escape) {
      // An unfinished escape's bytes are read again in the text they interrupted.
      const bool escape = state_ == State::escape;
      const std::uint8_t lead = lead_;
      state_ = outputState_;
      lead_ = 0;
      output_ = false;
      if (escape) pendingEnd_ = lead;
      sink.error();
    }
  }
  void reset() override {
    state_ = outputState_ = State::ascii;
    lead_ = 0;
    output_ = false;
    pendingEnd_ = 0;
  }
  // The byte an unfinished escape left to be read at the end, 0 for none.
  std::uint8_t takePendingEnd() { return std::exchange(pendingEnd_, 0); }

 private:
  void text(std::uint8_t b, Sink& sink) {
    if (b == 0x1B) {
      state_ = State::escapeStart;
      return;
    }
    output_ = false;
    switch (state_) {
      case State::ascii:
        if (b == 0x0E || b == 0x0F || b > 0x7F) return sink.error();
        return sink.emit(b);
      case State::roman:
        if (b == 0x5C) return sink.emit(0xA5);
        if (b == 0x7E) return sink.emit(0x203E);
        if (b == 0x0E || b == 0x0F || b > 0x7F) return sink.error();
        return sink.emit(b);
      case State::katakana:
        if (b >= 0x21 && b <= 0x5F) return sink.emit(0xFF61 - 0x21 + b);
        return sink.error();
      case State::leadByte:
        if (b >= 0x21 && b <= 0x7E) {
          lead_ = b;
          state_ = State::trailByte;
          return;
        }
        return sink.error();
      default:
        return;
    }
  }

  State state_ = State::ascii;
  State outputState_ = State::ascii;
  std::uint8_t lead_ = 0;
  bool output_ = false;
  std::uint8_t pendingEnd_ = 0;
};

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

std::unique_ptr<Decoder> makeDecoder(const std::string& name) {
  if (name == "UTF-16LE") return std::make_unique<Utf16Decoder>(false);
  if (name == "UTF-16BE") return std::make_unique<Utf16Decoder>(true);
  if (name == "gb18030" || name == "GBK") return std::make_unique<Gb18030Decoder>();
  if (name == "Big5") return std::make_unique<Big5Decoder>();
  if (name == "EUC-JP") return std::make_unique<EucJpDecoder>();
  if (name == "ISO-2022-JP") return std::make_unique<Iso2022JpDecoder>();
  if (name == "Shift_JIS") return std::make_unique<ShiftJisDecoder>();
  if (name == "EUC-KR") return std::make_unique<EucKrDecoder>();
  if (name == "x-user-defined") return std::make_unique<UserDefinedDecoder>();
  if (const Index* index = encoding::singleByteIndex(name))
    return std::make_unique<SingleByteDecoder>(*index);
  return nullptr;
}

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
  state->decoder = makeDecoder(name);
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
  ViewBytes input;
  if (!JSValueIsUndefined(call.ctx, call.arg(1)) && !typedArrayBytes(call.ctx, call.arg(1), input))
    return throwTypeError(call, "TextDecoder.decode: the input must be a buffer or a view of one");
  const bool fatal = JSValueToBoolean(call.ctx, call.arg(2));
  const bool stream = JSValueToBoolean(call.ctx, call.arg(3));
  const bool ignoreBOM = JSValueToBoolean(call.ctx, call.arg(4));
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
  if (!stream && !sink.failed) {
    d->decoder->end(sink);
    if (auto* iso = dynamic_cast<Iso2022JpDecoder*>(d->decoder.get())) {
      if (const std::uint8_t b = iso->takePendingEnd()) {
        d->again.push_front(b);
        drain();
        d->decoder->end(sink);
      }
    }
    drain();
    d->decoder->end(sink);
  }
  if (!sink.first) d->bomSeen = true;
  if (sink.failed) {
    d->reset();
    return JSValueMakeNull(call.ctx);
  }
  return makeString(call.ctx, out.data(), out.size());
}

}  // namespace orvanta::web
