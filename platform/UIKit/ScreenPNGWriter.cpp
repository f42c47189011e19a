#include "UIKit/ScreenPNGWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

namespace orvanta::codecs {

namespace {

constexpr int maxStrips = 8;
// Strips below this many rows are not worth a thread.
constexpr int minRowsPerStrip = 128;

void putBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  out.insert(out.end(), bytes, bytes + 4);
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  putBigEndian(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0, out.data() + start, static_cast<uInt>(4));
  if (size) crc = crc32_z(crc, data, size);
  putBigEndian(out, static_cast<uint32_t>(crc));
}

struct Strip {
  int firstRow = 0;
  int rows = 0;
  std::vector<uint8_t> deflated;
  uLong adler = 1;
  size_t rawSize = 0;
  bool ok = false;
};

// Filters the strip's rows ("sub": each byte less the one a pixel to its left, which turns flat
// runs into zeros) and deflates them as raw deflate data ending on a byte boundary, so strips
// can be joined; only the last one closes the stream. Run-length matching finds those zero runs
// at a fraction of the cost of a full match search, and photos compress no worse with it.
void encodeStrip(const NativePixels& px, Strip& strip, bool last, int level) {
  const size_t rowBytes = 1 + static_cast<size_t>(px.width) * 3;
  std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(strip.rows));
  for (int r = 0; r < strip.rows; ++r) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(
        px.data + static_cast<size_t>(strip.firstRow + r) * px.stride);
    uint8_t* out = raw.data() + static_cast<size_t>(r) * rowBytes;
    *out++ = 1;  // the "sub" filter
    uint8_t pr = 0, pg = 0, pb = 0;
    for (int x = 0; x < px.width; ++x) {
      const uint32_t v = in[x];
      const uint8_t red = static_cast<uint8_t>(v >> 16), green = static_cast<uint8_t>(v >> 8),
                    blue = static_cast<uint8_t>(v);
      out[0] = static_cast<uint8_t>(red - pr);
      out[1] = static_cast<uint8_t>(green - pg);
      out[2] = static_cast<uint8_t>(blue - pb);
      out += 3;
      pr = red;
      pg = green;
      pb = blue;
    }
  }
  strip.rawSize = raw.size();
  strip.adler = adler32_z(1, raw.data(), raw.size());

  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return;
  strip.deflated.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = strip.deflated.data();
  z.avail_out = static_cast<uInt>(strip.deflated.size());
  const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  strip.ok = last ? status == Z_STREAM_END : (status == Z_OK && z.avail_in == 0);
  strip.deflated.resize(strip.deflated.size() - z.avail_out);
  deflateEnd(&z);
}

}  // namespace

std::optional<std::vector<uint8_t>> encodeOpaquePNGInStrips(const NativePixels& px,
                                                            int compressionLevel) {
  if (!px.data || px.width <= 0 || px.height <= 0 || px.stride < px.width * 4) return std::nullopt;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int strips = std::clamp(px.height / minRowsPerStrip, 1, std::min(maxStrips, cores));
  std::vector<Strip> parts(static_cast<size_t>(strips));
  for (int i = 0; i < strips; ++i) {
    parts[i].firstRow = px.height * i / strips;
    parts[i].rows = px.height * (i + 1) / strips - parts[i].firstRow;
  }
  {
    std::vector<std::jthread> workers;
    for (int i = 1; i < strips; ++i)
      workers.emplace_back(
          [&, i] { encodeStrip(px, parts[i], i == strips - 1, compressionLevel); });
    encodeStrip(px, parts[0], strips == 1, compressionLevel);
  }

  std::vector<uint8_t> idat;
  size_t total = 6;
  for (const auto& p : parts) {
    if (!p.ok) return std::nullopt;
    total += p.deflated.size();
  }
  idat.reserve(total);
  // A zlib header for a 32 KiB window at the fastest level, then the joined strips and the
  // Adler-32 of all the filtered bytes.
  idat.push_back(0x78);
  idat.push_back(0x01);
  uLong adler = 1;
  for (const auto& p : parts) {
    idat.insert(idat.end(), p.deflated.begin(), p.deflated.end());
    adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.rawSize));
  }
  putBigEndian(idat, static_cast<uint32_t>(adler));

  std::vector<uint8_t> png;
  png.reserve(idat.size() + 64);
  static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.insert(png.end(), signature, signature + 8);
  std::vector<uint8_t> header;
  putBigEndian(header, static_cast<uint32_t>(px.width));
  putBigEndian(header, static_cast<uint32_t>(px.height));
  header.insert(header.end(),
                {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, adaptive filters, no interlace
  putChunk(png, "IHDR", header.data(), header.size());
  putChunk(png, "IDAT", idat.data(), idat.size());
  putChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace orvanta::codecs
