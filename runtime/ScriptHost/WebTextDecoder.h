#pragma once
// TextDecoder's decoders for the encodings other than UTF-8, each the Encoding standard's own
// decoder algorithm over the index tables of WebEncodingIndexes.h. Internal to the script host.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace orvanta::web::encoding {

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
  // The end of the stream; bytes it gives back are read before it is asked again.
  virtual void end(Sink& sink) = 0;
  virtual void reset() = 0;
};

// The decoder for one of the standard's encoding names other than UTF-8, or null.
std::unique_ptr<Decoder> makeDecoder(std::string_view name);

std::unique_ptr<Decoder> makeGb18030Decoder();
std::unique_ptr<Decoder> makeBig5Decoder();
std::unique_ptr<Decoder> makeEucJpDecoder();
std::unique_ptr<Decoder> makeIso2022JpDecoder();
std::unique_ptr<Decoder> makeShiftJisDecoder();
std::unique_ptr<Decoder> makeEucKrDecoder();

}  // namespace orvanta::web::encoding
