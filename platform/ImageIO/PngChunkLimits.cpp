#include "ImageIO/PngChunkLimits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ImageIO/VipsRuntime.h"

namespace ImageIOInternal {

namespace {

constexpr std::uint32_t kMaxPngLength = 0x7fffffff;
constexpr std::size_t kSignatureLength = 8;
constexpr std::size_t kChunkHeaderLength = 8;  // length and type; the CRC follows the data
constexpr std::size_t kCrcLength = 4;

// Reads the source front to back in blocks, so that a file of many small chunks costs few reads,
// and seeks over what is not needed.
class ChunkReader {
 public:
  explicit ChunkReader(VipsSource* source) : source_(source) {}

  // Exactly `length` bytes, or false at the end of the source or on an error.
  bool read(std::uint8_t* out, std::size_t length) {
    while (length > 0) {
      if (start_ == end_ && !fill()) return false;
      const std::size_t n = std::min(length, end_ - start_);
      std::memcpy(out, buffer_ + start_, n);
      start_ += n;
      out += n;
      length -= n;
      offset_ += static_cast<std::int64_t>(n);
    }
    return true;
  }

  bool skip(std::int64_t length) {
    const auto buffered = static_cast<std::int64_t>(end_ - start_);
    if (length <= buffered) {
      start_ += static_cast<std::size_t>(length);
      offset_ += length;
      return true;
    }
    start_ = end_ = 0;
    if (vips().source_seek(source_, length - buffered, SEEK_CUR) < 0) return false;
    offset_ += length;
    return true;
  }

  std::int64_t offset() const { return offset_; }

 private:
  bool fill() {
    const gint64 n = vips().source_read(source_, buffer_, sizeof buffer_);
    if (n <= 0) return false;
    start_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }

  VipsSource* source_;
  std::uint8_t buffer_[64 * 1024];
  std::size_t start_ = 0, end_ = 0;
  std::int64_t offset_ = 0;
};

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// Whether the chunks are within the limits; the source is left wherever the walk stopped.
bool walk(VipsSource* source) {
  const gint64 fileLength = vips().source_length(source);
  if (fileLength < 0) return false;
  ChunkReader reader(source);
  std::uint8_t signature[kSignatureLength];
  if (!reader.read(signature, sizeof signature)) return true;
  std::int64_t metadata = 0;
  for (;;) {
    std::uint8_t header[kChunkHeaderLength];
    if (!reader.read(header, sizeof header)) return true;
    const std::uint32_t length = bigEndian32(header);
    if (length > kMaxPngLength) return false;
    if (std::memcmp(header + 4, "IEND", 4) == 0) return true;
    // The image data is streamed through the decompressor, never held whole.
    if (std::memcmp(header + 4, "IDAT", 4) != 0) {
      if (length > kMaxPngMetadataChunk) return false;
      if (reader.offset() + std::int64_t(length) + std::int64_t(kCrcLength) > fileLength)
        return false;
      metadata += length;
      if (metadata > kMaxPngMetadataTotal) return false;
    }
    if (!reader.skip(std::int64_t(length) + std::int64_t(kCrcLength))) return true;
  }
}

}  // namespace

bool pngChunksWithinLimits(VipsSource* source) {
  const bool within = walk(source);
  if (vips().source_rewind(source) != 0) {
    vips().error_clear();
    return false;
  }
  return within;
}

}  // namespace ImageIOInternal
