/*
 * Walks a JPEG's marker segments to the Exif block, then searches the first directory of the TIFF
 * data inside it for the orientation entry. Offsets in that data count from its own header, so the
 * six-byte Exif prefix is cut off first. A failed check at any step gives 1.
 */
#include "UIKit/ExifOrientation.h"

#include <cstring>

namespace orvanta::codecs {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

struct Tiff {
  std::span<const uint8_t> bytes;
  bool little;
  // Subtracting from the size keeps a huge offset from wrapping: of 10 bytes, at 9 with n 2 fails,
  // as only 1 is left.
  bool fits(size_t at, size_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
  uint16_t u16(size_t at) const {
    return little ? uint16_t(bytes[at] | bytes[at + 1] << 8)
                  : uint16_t(bytes[at] << 8 | bytes[at + 1]);
  }
  uint32_t u32(size_t at) const {
    return little ? uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                        uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24
                  : uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                        uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
  }
};

int orientationInTiff(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8) return 1;
  const bool little = bytes[0] == 'I' && bytes[1] == 'I';
  if (!little && !(bytes[0] == 'M' && bytes[1] == 'M')) return 1;
  const Tiff tiff{bytes, little};
  if (tiff.u16(2) != 42) return 1;
  const size_t directory = tiff.u32(4);
  if (!tiff.fits(directory, 2)) return 1;
  const size_t entries = tiff.u16(directory);
  for (size_t i = 0; i < entries; ++i) {
    // Entries follow the two-byte count: with the directory at 8, entry 1 starts at 22.
    const size_t at = directory + 2 + i * 12;
    if (!tiff.fits(at, 12)) return 1;
    if (tiff.u16(at) != kOrientationTag) continue;
    if (tiff.u16(at + 2) != kShortType || tiff.u32(at + 4) != 1) return 1;
    // A single short is stored in the value field itself, in its first two bytes under either byte
    // order.
    const int value = tiff.u16(at + 8);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

}  // namespace

int jpegExifOrientation(std::span<const uint8_t> data) {
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
  size_t at = 2;
  // Markers up to the first scan; the Exif block comes before it.
  while (at + 4 <= data.size()) {
    if (data[at] != 0xFF) return 1;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;
    // The length counts its own two bytes but not the marker's: 16 gives a 14-byte segment and
    // advances by 18.
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || at + 2 + length > data.size()) return 1;
    const auto segment = data.subspan(at + 4, length - 2);
    if (marker == 0xE1 && segment.size() >= 6 && std::memcmp(segment.data(), "Exif\0\0", 6) == 0)
      return orientationInTiff(segment.subspan(6));
    at += 2 + length;
  }
  return 1;
}

}  // namespace orvanta::codecs
