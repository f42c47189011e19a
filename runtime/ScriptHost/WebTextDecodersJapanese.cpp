// The decoders of EUC-JP, ISO-2022-JP and Shift_JIS.

#include <cstdint>
#include <memory>

#include "ScriptHost/WebEncodingIndexes.h"
#include "ScriptHost/WebTextDecoder.h"

namespace orvanta::web::encoding {

namespace {

// Each decoder is a small state machine fed one byte at a time, which emits a code point, reports
// an error or waits for more. Two of them need little more than a held lead byte, cleared before
// the next byte is judged. The ISO-2022-JP one also keeps the mode that the last escape chose,
// since the same byte means different things in different modes. A pair becomes a row-and-column
// pointer into an index, where zero means no character.
class EucJpDecoder final : public Decoder {
 public:
  void byte(std::uint8_t b, Sink& sink) override {
    // Half-width katakana: 8E A1 gives U+FF61 and 8E DF gives U+FF9F.
    if (lead_ == 0x8E && b >= 0xA1 && b <= 0xDF) {
      lead_ = 0;
      return sink.emit(0xFF61 - 0xA1 + b);
    }
    // The first of three bytes becomes a flag and the second takes its place as lead, so the third
    // goes through the pair code below with the other index.
    if (lead_ == 0x8F && b >= 0xA1 && b <= 0xFE) {
      jis0212_ = true;
      lead_ = b;
      return;
    }
    if (lead_) {
      const std::uint8_t lead = lead_;
      lead_ = 0;
      const bool jis0212 = jis0212_;
      // Cleared before any way out, or the next pair would be looked up in the wrong index.
      jis0212_ = false;
      if (lead >= 0xA1 && lead <= 0xFE && b >= 0xA1 && b <= 0xFE) {
        // The pair A4 A2 gives 3 * 94 + 1 = 283.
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

class Iso2022JpDecoder final : public Decoder {
  // The first four are modes that an escape selects and outputState_ remembers; the last three are
  // passing states that only state_ takes.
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
        // The cut-off character is an error, but the escape still counts.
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
        // Only the ESC is lost: this byte is read again in the mode that was in force before it.
        sink.prepend(b);
        output_ = false;
        state_ = outputState_;
        return sink.error();
      case State::escape: {
        const std::uint8_t lead = lead_;
        lead_ = 0;
        // Here escape stands for no match, as no sequence selects it.
        State next = State::escape;
        if (lead == 0x28 && b == 0x42) next = State::ascii;
        if (lead == 0x28 && b == 0x4A) next = State::roman;
        if (lead == 0x28 && b == 0x49) next = State::katakana;
        if (lead == 0x24 && (b == 0x40 || b == 0x42)) next = State::leadByte;
        if (next != State::escape) {
          state_ = outputState_ = next;
          // output_ is true from one escape until a text byte clears it. So 1B 28 42 1B 28 4A
          // gives an error at its last byte, yet the mode still becomes roman.
          const bool output = output_;
          output_ = true;
          // Two escapes in a row with nothing between them are an error.
          if (output) sink.error();
          return;
        }
        // Put back in reverse, so that lead is read before b.
        sink.prepend(b);
        sink.prepend(lead);
        output_ = false;
        state_ = outputState_;
        return sink.error();
      }
    }
  }
  void end(Sink& sink) override {
    if (state_ == State::trailByte) {
      state_ = State::leadByte;
      return sink.error();
    }
    if (state_ == State::escapeStart || state_ == State::escape) {
      // An unfinished escape's first byte after ESC is read again in the text it interrupted.
      if (state_ == State::escape) sink.prepend(lead_);
      lead_ = 0;
      output_ = false;
      state_ = outputState_;
      sink.error();
    }
  }
  void reset() override {
    state_ = outputState_ = State::ascii;
    lead_ = 0;
    output_ = false;
  }

 private:
  void text(std::uint8_t b, Sink& sink) {
    if (b == 0x1B) {
      state_ = State::escapeStart;
      return;
    }
    // Even a byte that turns out to be an error counts as something between two escapes.
    output_ = false;
    switch (state_) {
      case State::ascii:
        if (b == 0x0E || b == 0x0F || b > 0x7F) return sink.error();
        return sink.emit(b);
      case State::roman:
        // This mode differs from ASCII in two places: 0x5C is the yen sign and 0x7E the overline.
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
};

class ShiftJisDecoder final : public Decoder {
 public:
  void byte(std::uint8_t b, Sink& sink) override {
    if (lead_) {
      const std::uint8_t lead = lead_;
      lead_ = 0;
      if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC)) {
        // Leads 0x81 to 0x9F give rows 0 to 30, and 0xE0 carries on at 31. Trails skip 0x7F, which
        // leaves 188 a row: 82 A0 gives 188 + 95 = 283.
        const std::uint32_t pointer = (lead - (lead < 0xA0 ? 0x81u : 0xC1u)) * 188 +
                                      b - (b < 0x7F ? 0x40u : 0x41u);
        // Leads 0xF0 to 0xF9 map straight to private use, U+E000 to U+E757, without the index: F0
        // 40 gives 47 * 188 = 8836, hence U+E000.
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

}  // namespace

std::unique_ptr<Decoder> makeEucJpDecoder() {
  return std::make_unique<EucJpDecoder>();
}

std::unique_ptr<Decoder> makeIso2022JpDecoder() {
  return std::make_unique<Iso2022JpDecoder>();
}

std::unique_ptr<Decoder> makeShiftJisDecoder() {
  return std::make_unique<ShiftJisDecoder>();
}

}  // namespace orvanta::web::encoding
