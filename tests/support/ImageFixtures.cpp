/*
 * Builds picture files for tests in three ways. Most writers give libvips an in-memory or computed
 * image and end in one shared save step, which picks the encoder from the format. The PNG head and
 * text writers assemble chunks byte by byte with zlib, so a file can be cut short or misstate a
 * length. The thumbnail writer calls libheif directly. libvips has to be started before its first
 * use, so the writers built on it begin with that.
 */
#include "ImageFixtures.h"

#include <libheif/heif.h>
#include <vips/vips.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

namespace orvanta::testing {

namespace {

void startVips() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("fixtures") != 0) throw std::runtime_error("libvips does not start");
  });
}

[[noreturn]] void fail(const std::string& what) {
  // The text is copied before the buffer is cleared, since libvips appends to one buffer and the
  // next failure would otherwise carry this message too.
  std::string detail = vips_error_buffer();
  vips_error_clear();
  throw std::runtime_error(what + ": " + detail);
}

void save(VipsImage* image, const std::filesystem::path& file, ImageFormat format) {
  const char* path = file.c_str();
  // Starting from failure means a format value outside the cases ends in the exception below.
  int status = -1;
  switch (format) {
    case ImageFormat::jpeg:
      status = vips_jpegsave(image, path, "Q", 92, nullptr);
      break;
    case ImageFormat::png:
      status = vips_pngsave(image, path, nullptr);
      break;
    case ImageFormat::webp:
      status = vips_webpsave(image, path, "Q", 90, nullptr);
      break;
    case ImageFormat::gif:
      status = vips_gifsave(image, path, nullptr);
      break;
    case ImageFormat::tiff:
      status = vips_tiffsave(image, path, nullptr);
      break;
    case ImageFormat::heic:
      status = vips_heifsave(image, path, "Q", 90, "compression",
                             VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr);
      break;
  }
  if (status != 0) fail("cannot write " + file.string());
}

void check(heif_error error, const char* what) {
  if (error.code != heif_error_Ok)
    throw std::runtime_error(std::string(what) + ": " + error.message);
}

heif_image* heifImage(int width, int height, Rgba colour) {
  heif_image* image = nullptr;
  check(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image),
        "heif_image_create");
  check(heif_image_add_plane(image, heif_channel_interleaved, width, height, 8), "add_plane");
  int stride = 0;
  // The stride is the row length in bytes as libheif allocated it, which may exceed width * 3, so
  // rows are addressed through it.
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      plane[y * stride + x * 3] = colour.r;
      plane[y * stride + x * 3 + 1] = colour.g;
      plane[y * stride + x * 3 + 2] = colour.b;
    }
  return image;
}

void be32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

// The length field counts the data alone, while the CRC covers the type and the data, hence the
// joined body. `type` must have four characters, because four are read from it.
void pngChunk(std::string& out, const char* type, const std::string& data) {
  be32(out, std::uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  be32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The signature and an 8-bit RGB header, not interlaced.
std::string pngStart(std::uint32_t width, std::uint32_t height) {
  std::string ihdr;
  be32(ihdr, width);
  be32(ihdr, height);
  // The explicit length keeps the zero bytes, where a plain C string would end after the second
  // byte.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  pngChunk(png, "IHDR", ihdr);
  return png;
}

}  // namespace

void writeImage(const std::filesystem::path& file, ImageFormat format, int width, int height,
                const PixelFunction& pixel, int orientation) {
  startVips();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
  // Stays true only while every pixel has alpha 255; a single 254 keeps the fourth band, except
  // for JPEG, which has no alpha.
  bool opaque = true;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixel(x, y);
      std::uint8_t* at = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
      at[0] = p.r, at[1] = p.g, at[2] = p.b, at[3] = p.a;
      opaque = opaque && p.a == 255;
    }
  // libvips uses this memory in place without copying it, so `bytes` has to outlive the image; the
  // save below finishes before it goes out of scope.
  VipsImage* rgba =
      vips_image_new_from_memory(bytes.data(), bytes.size(), width, height, 4, VIPS_FORMAT_UCHAR);
  if (!rgba) fail("vips_image_new_from_memory");
  VipsImage* image = rgba;
  if (opaque || format == ImageFormat::jpeg) {
    if (vips_extract_band(rgba, &image, 0, "n", 3, nullptr) != 0) fail("extract_band");
    // The extracted image holds its own reference to its input, so from here on `image` is the
    // only one to release.
    g_object_unref(rgba);
  }
  if (orientation != 1) vips_image_set_int(image, VIPS_META_ORIENTATION, orientation);
  try {
    save(image, file, format);
  } catch (...) {
    g_object_unref(image);
    throw;
  }
  g_object_unref(image);
}

void writeSolidImage(const std::filesystem::path& file, ImageFormat format, int width, int height,
                     Rgba colour) {
  startVips();
  VipsImage* black = nullptr;
  VipsImage* coloured = nullptr;
  VipsImage* image = nullptr;
  double a[3] = {1, 1, 1};
  double b[3] = {double(colour.r), double(colour.g), double(colour.b)};
  if (vips_black(&black, width, height, "bands", 3, nullptr) != 0) fail("black");
  // Each band becomes 0 * 1 + b, so a red of 200 fills that band with 200; alpha plays no part.
  // Without the uchar option the result would be floating point.
  if (vips_linear(black, &coloured, a, b, 3, "uchar", TRUE, nullptr) != 0) fail("linear");
  g_object_unref(black);
  if (vips_copy(coloured, &image, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) != 0)
    fail("copy");
  g_object_unref(coloured);
  try {
    save(image, file, format);
  } catch (...) {
    g_object_unref(image);
    throw;
  }
  g_object_unref(image);
}

void writeSolidGreyImage(const std::filesystem::path& file, ImageFormat format, int width,
                         int height, std::uint8_t level) {
  startVips();
  VipsImage* black = nullptr;
  VipsImage* grey = nullptr;
  VipsImage* image = nullptr;
  if (vips_black(&black, width, height, nullptr) != 0) fail("black");
  if (vips_linear1(black, &grey, 1, double(level), "uchar", TRUE, nullptr) != 0) fail("linear");
  g_object_unref(black);
  if (vips_copy(grey, &image, "interpretation", VIPS_INTERPRETATION_B_W, nullptr) != 0)
    fail("copy");
  g_object_unref(grey);
  try {
    save(image, file, format);
  } catch (...) {
    g_object_unref(image);
    throw;
  }
  g_object_unref(image);
}

// Four row lengths are compressed, each capped at 65536 bytes so that a huge declared width costs
// little memory: a width of 100 gives 301 * 4 = 1204 bytes. The IDAT chunk itself has a matching
// length and CRC; what is cut is the zlib stream inside it, and no IEND follows.
void writePngHead(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height) {
  // The first rows, compressed: all zeros, each with its filter byte.
  std::string rows(std::min<std::size_t>(std::size_t(width) * 3 + 1, 1 << 16) * 4, '\0');
  std::string compressed(compressBound(rows.size()), '\0');
  uLongf length = compressed.size();
  compress(reinterpret_cast<Bytef*>(compressed.data()), &length,
           reinterpret_cast<const Bytef*>(rows.data()), rows.size());
  compressed.resize(length / 2);  // a stream cut short
  std::string png = pngStart(width, height);
  pngChunk(png, "IDAT", compressed);
  std::ofstream(file, std::ios::binary) << png;
}

void writePngWithText(const std::filesystem::path& file, int count, std::uint32_t declaredLength,
                      std::size_t heldLength) {
  std::string png = pngStart(16, 16);
  const std::string keyword("Comment\0", 8);
  // `heldLength` includes the eight bytes of keyword and separator, so it must be at least 8, as
  // the subtraction is unsigned: 20 leaves twelve x's.
  const std::string data = keyword + std::string(heldLength - keyword.size(), 'x');
  // In the mismatched case `count` is not used, and the chunk gets no CRC.
  if (heldLength != declaredLength) {
    be32(png, declaredLength);
    png += "tEXt" + data;
  } else {
    for (int i = 0; i < count; ++i) pngChunk(png, "tEXt", data);
    const std::string rows(16 * (16 * 3 + 1), '\0');
    std::string compressed(compressBound(rows.size()), '\0');
    uLongf length = compressed.size();
    compress(reinterpret_cast<Bytef*>(compressed.data()), &length,
             reinterpret_cast<const Bytef*>(rows.data()), rows.size());
    compressed.resize(length);
    pngChunk(png, "IDAT", compressed);
    pngChunk(png, "IEND", "");
  }
  std::ofstream(file, std::ios::binary) << png;
}

void writeAnimatedGif(const std::filesystem::path& file, int width, int height,
                      const std::vector<Rgba>& frames) {
  startVips();
  const int pages = static_cast<int>(frames.size());
  // Frames are stacked top to bottom in one tall image: three of 10 by 10 make 10 by 30, and the
  // third begins at byte 2 * 100 * 3 = 600.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * pages * 3);
  for (int page = 0; page < pages; ++page)
    for (int i = 0; i < width * height; ++i) {
      std::uint8_t* at = &bytes[(static_cast<std::size_t>(page) * width * height + i) * 3];
      at[0] = frames[page].r, at[1] = frames[page].g, at[2] = frames[page].b;
    }
  VipsImage* image = vips_image_new_from_memory(bytes.data(), bytes.size(), width, height * pages,
                                                3, VIPS_FORMAT_UCHAR);
  if (!image) fail("vips_image_new_from_memory");
  // The page height tells the GIF encoder where to cut the tall image into frames.
  vips_image_set_int(image, VIPS_META_PAGE_HEIGHT, height);
  vips_image_set_int(image, VIPS_META_N_PAGES, pages);
  try {
    save(image, file, ImageFormat::gif);
  } catch (...) {
    g_object_unref(image);
    throw;
  }
  g_object_unref(image);
}

void writeHeicWithThumbnail(const std::filesystem::path& file, int width, int height, Rgba image,
                            int thumbnailSide, Rgba thumbnail) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder), "encoder");
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_image* primary = heifImage(width, height, image);
  // libheif scales the thumbnail down from a picture of the primary's size.
  heif_image* small = heifImage(width, height, thumbnail);
  heif_image_handle* primaryHandle = nullptr;
  heif_image_handle* thumbnailHandle = nullptr;
  check(heif_context_encode_image(context, primary, encoder, nullptr, &primaryHandle), "encode");
  // The thumbnail is attached to the primary's handle, so the primary has to be encoded first, and
  // both before the context is written.
  check(heif_context_encode_thumbnail(context, small, primaryHandle, encoder, nullptr,
                                      thumbnailSide, &thumbnailHandle),
        "encode thumbnail");
  check(heif_context_set_primary_image(context, primaryHandle), "primary");
  check(heif_context_write_to_file(context, file.c_str()), "write");
  heif_image_handle_release(thumbnailHandle);
  heif_image_handle_release(primaryHandle);
  heif_image_release(small);
  heif_image_release(primary);
  heif_encoder_release(encoder);
  heif_context_free(context);
}

Rgba pixelAt(const CGImage& image, int x, int y) {
  // Rows are found by their byte length, which may include padding. Coordinates are not checked,
  // so they must lie inside the image.
  const std::uint8_t* at = image.data() + static_cast<std::size_t>(y) * image.bytesPerRow() + x * 4;
  return {at[0], at[1], at[2], at[3]};
}

bool near(Rgba a, Rgba b, int tolerance) {
  // Channels widen to int before the subtraction, so 230 - 250 is -20 and not a wrapped byte, and
  // matches at the default tolerance.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

}  // namespace orvanta::testing
