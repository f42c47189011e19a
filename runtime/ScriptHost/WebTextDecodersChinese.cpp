// The decoders of gb18030 (and GBK, which decodes alike) and Big5.

#include <cstdint>
#include <memory>

#include "ScriptHost/WebEncodingIndexes.h"
#include "ScriptHost/WebTextDecoder.h"

namespace orvanta::web::encoding {

namespace {

// Both decoders take one byte at a time and hold the bytes of an unfinished character in fields
// until a later byte completes or breaks it. A broken sequence gives one error, and bytes that may
// start something else go back to the sink to be read again. Input that ends inside a character
// gives one error and clears the fields.
class Gb18030Decoder final : public Decoder {
 public:
  void byte(std::uint8_t b, Sink& sink) override {
    // Zero means empty, since no held byte can be zero. The latest field is tested first because
    // the earlier ones are still set by then.
    if (third_) {
      if (b < 0x30 || b > 0x39) {
        // Put back last first, so that second_ is read next; only the first byte is lost to the
        // error.
        sink.prepend(b);
        sink.prepend(third_);
        sink.prepend(second_);
        reset();
        return sink.error();
      }
      // The bytes 90 30 81 30 give 15 * 12600 = 189000.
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
        // 0x7F is no trail byte, so those above it move down one: 0x7E gives 62, 0x80 gives 63.
        const std::uint32_t pointer = (lead - 0x81u) * 190 + (b - (b < 0x7F ? 0x40u : 0x41u));
        if (const char32_t c = encoding::gb18030Index()[pointer]) return sink.emit(c);
      }
      // A trail byte that is not ASCII is dropped with its lead.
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
        // The trail ranges hold 63 and 94 bytes, 157 in all. The pair 88 62 gives 7 * 157 + 34 =
        // 1133.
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

}  // namespace

std::unique_ptr<Decoder> makeGb18030Decoder() {
  return std::make_unique<Gb18030Decoder>();
}

std::unique_ptr<Decoder> makeBig5Decoder() {
  return std::make_unique<Big5Decoder>();
}

}  // namespace orvanta::web::encoding
