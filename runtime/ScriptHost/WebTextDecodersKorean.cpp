// The decoder of EUC-KR, which the standard's index makes Microsoft's Unified Hangul Code.

#include <cstdint>
#include <memory>

#include "ScriptHost/WebEncodingIndexes.h"
#include "ScriptHost/WebTextDecoder.h"

namespace orvanta::web::encoding {

namespace {

// Holds a lead byte until the next byte arrives, then looks the pair up in one index; a pair
// without an entry, or a lead left at the end, is an error.
class EucKrDecoder final : public Decoder {
 public:
  void byte(std::uint8_t b, Sink& sink) override {
    if (lead_) {
      const std::uint8_t lead = lead_;
      lead_ = 0;
      if (b >= 0x41 && b <= 0xFE) {
        // Each lead has 190 trails, 0x41 to 0xFE without a gap: B0 A1 gives 47 * 190 + 96 = 9026.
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

}  // namespace

std::unique_ptr<Decoder> makeEucKrDecoder() {
  return std::make_unique<EucKrDecoder>();
}

}  // namespace orvanta::web::encoding
