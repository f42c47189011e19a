// The decoders of UTF-16, the single-byte encodings and x-user-defined, and the choice of decoder
// by encoding name.

#include <memory>
#include <string_view>

#include "ScriptHost/WebEncodingIndexes.h"
#include "ScriptHost/WebTextDecoder.h"

namespace orvanta::web::encoding {

namespace {

class SingleByteDecoder final : public Decoder {
 public:
  explicit SingleByteDecoder(const Index& index) : index_(index) {}
  void byte(std::uint8_t b, Sink& sink) override {
    if (isAscii(b)) return sink.emit(b);
    // The table covers only the upper half, so 0x80 reads entry 0 and 0xFF entry 127. A zero entry
    // marks a byte with no mapping.
    const char32_t c = index_[b - 0x80];
    if (c) return sink.emit(c);
    sink.error();
  }
  void end(Sink&) override {}
  void reset() override {}

 private:
  // Held by reference, not copied, so the table must outlive the decoder.
  const Index& index_;
};

class UserDefinedDecoder final : public Decoder {
 public:
  // Bytes from 0x80 up land in the private use area: 0x80 gives U+F780 and 0xFF gives U+F7FF.
  void byte(std::uint8_t b, Sink& sink) override { sink.emit(isAscii(b) ? b : 0xF780 + b - 0x80); }
  void end(Sink&) override {}
  void reset() override {}
};

// Half a unit waits in lead_ and a high surrogate in surrogate_, so a character may be split
// between calls at any byte.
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
      // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      if (unit >= 0xDC00 && unit <= 0xDFFF)
        return sink.emit(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
                         (unit - 0xDC00));
      // The unit after a lone high surrogate is read again on its own.
      const std::uint8_t first = bigEndian_ ? unit >> 8 : unit & 0xFF;
      const std::uint8_t second = bigEndian_ ? unit & 0xFF : unit >> 8;
      // Each prepend goes to the front of the queue, so the second byte is pushed first to be read
      // back in stream order. With surrogate_ already cleared, the unit is then judged afresh and
      // may itself open a pair.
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
    // A pending surrogate and a stray byte together yield one error, not two.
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
  // -1 means no byte is waiting, since 0 is a valid lead byte.
  int lead_ = -1;
  char16_t surrogate_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> makeDecoder(std::string_view name) {
  if (name == "UTF-16LE") return std::make_unique<Utf16Decoder>(false);
  if (name == "UTF-16BE") return std::make_unique<Utf16Decoder>(true);
  if (name == "gb18030" || name == "GBK") return makeGb18030Decoder();
  if (name == "Big5") return makeBig5Decoder();
  if (name == "EUC-JP") return makeEucJpDecoder();
  if (name == "ISO-2022-JP") return makeIso2022JpDecoder();
  if (name == "Shift_JIS") return makeShiftJisDecoder();
  if (name == "EUC-KR") return makeEucKrDecoder();
  if (name == "x-user-defined") return std::make_unique<UserDefinedDecoder>();
  if (const Index* index = singleByteIndex(name)) return std::make_unique<SingleByteDecoder>(*index);
  return nullptr;
}

}  // namespace orvanta::web::encoding
