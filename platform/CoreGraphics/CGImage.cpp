/*
 * Turns caller bytes or a Cairo image surface into bitmaps of premultiplied R, G, B, A bytes, and
 * such a bitmap back into a Cairo surface for drawing. Both creation routes work out the opaque
 * flag while converting and set every size before handing the image out. The surface is built on
 * first request, cached in the image and destroyed with it.
 */
#include "CoreGraphics/CGImage.h"

#include <bit>
#include <cstring>
#include <limits>

#include "CoreGraphics/CGImageCairo.h"
#include "CoreGraphics/CairoLibrary.h"

namespace drawing = orvanta::drawing;

namespace {

// Adding 127 rounds to nearest: 3 at alpha 128 is 384 / 255, about 1.5, and (384 + 127) / 255
// gives 2 where plain division gives 1.
uint8_t premultiply(uint8_t c, uint8_t a) {
  return static_cast<uint8_t>((c * a + 127) / 255);
}

// Cairo's 32-bit pixels are native-endian words, 0xAARRGGBB.
static_assert(std::endian::native == std::endian::little, "pixel conversion assumes little endian");

}  // namespace

CGImage::~CGImage() {
  if (surface_) drawing::cairo().surface_destroy(surface_);
}

std::array<uint8_t, 4> CGImage::pixelAt(size_t x, size_t y) const {
  if (x >= width_ || y >= height_) return {0, 0, 0, 0};
  const uint8_t* p = pixels_.data() + y * bytesPerRow_ + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::shared_ptr<CGImage> CGImageCreate(size_t width, size_t height, size_t bytesPerRow,
                                       std::vector<uint8_t> pixels, CGImageAlphaInfo alphaInfo) {
  if (width == 0 || height == 0 || width > CGImage::maxSide || height > CGImage::maxSide)
    return nullptr;
  if (bytesPerRow < width * 4) return nullptr;
  // Keeps the size sum in the next check from wrapping around, which would let a short buffer
  // pass.
  if (bytesPerRow > std::numeric_limits<size_t>::max() / height) return nullptr;
  // The last row needs no padding: a 2 × 2 image with 12 bytes per row needs 12 + 8 = 20 bytes,
  // not 24.
  if (pixels.size() < bytesPerRow * (height - 1) + width * 4) return nullptr;
  auto image = std::shared_ptr<CGImage>(new CGImage());
  image->width_ = width;
  image->height_ = height;
  image->bytesPerRow_ = bytesPerRow;
  bool opaque = true;
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + y * bytesPerRow;
    for (size_t x = 0; x < width; ++x) {
      uint8_t* p = row + x * 4;
      switch (alphaInfo) {
        case CGImageAlphaInfo::noneSkipLast:
          p[3] = 255;
          break;
        case CGImageAlphaInfo::last:
          if (p[3] != 255) {
            p[0] = premultiply(p[0], p[3]);
            p[1] = premultiply(p[1], p[3]);
            p[2] = premultiply(p[2], p[3]);
          }
          break;
        case CGImageAlphaInfo::premultipliedLast:
          // Colour above alpha cannot be premultiplied; keep later blending within range.
          if (p[3] != 255) {
            p[0] = std::min(p[0], p[3]);
            p[1] = std::min(p[1], p[3]);
            p[2] = std::min(p[2], p[3]);
          }
          break;
      }
      // Read after the switch, so noneSkipLast images, whose alpha has just become 255, count as
      // opaque.
      opaque = opaque && p[3] == 255;
    }
  }
  image->opaque_ = opaque;
  image->pixels_ = std::move(pixels);
  return image;
}

cairo_surface_t* CGImageCairoSurface(const CGImage& image) {
  // Threads drawing the image for the first time together wait for one conversion. A surface that
  // Cairo fails to make also completes the once, so later calls return null without another try.
  std::call_once(image.once_, [&image] {
    const int w = static_cast<int>(image.width_);
    const int h = static_cast<int>(image.height_);
    cairo_surface_t* s = drawing::cairo().image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (drawing::cairo().surface_status(s) != CAIRO_STATUS_SUCCESS) {
      // Cairo reports failure through an error surface rather than a null pointer, and that
      // surface is released like any other.
      drawing::cairo().surface_destroy(s);
      return;
    }
    drawing::cairo().surface_flush(s);
    uint8_t* dst = drawing::cairo().image_surface_get_data(s);
    const int stride = drawing::cairo().image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
      const uint8_t* in = image.pixels_.data() + static_cast<size_t>(y) * image.bytesPerRow_;
      // Cairo chooses its own stride, so source and destination rows are located separately.
      uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * stride);
      for (int x = 0; x < w; ++x, in += 4)
        out[x] = (uint32_t{in[3]} << 24) | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    }
    // Cairo must be told that its pixels were written directly, or it may go on using what it had
    // cached.
    drawing::cairo().surface_mark_dirty(s);
    image.surface_ = s;
  });
  return image.surface_;
}

std::shared_ptr<CGImage> CGImageCreateWithCairoSurface(cairo_surface_t* surface) {
  if (!surface || drawing::cairo().surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
    return nullptr;
  // Finishes pending drawing, so the bytes read below are current.
  drawing::cairo().surface_flush(surface);
  const cairo_format_t format = drawing::cairo().image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
  const int w = drawing::cairo().image_surface_get_width(surface);
  const int h = drawing::cairo().image_surface_get_height(surface);
  if (w <= 0 || h <= 0) return nullptr;
  const uint8_t* src = drawing::cairo().image_surface_get_data(surface);
  const int stride = drawing::cairo().image_surface_get_stride(surface);
  const size_t bytesPerRow = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> pixels(bytesPerRow * static_cast<size_t>(h));
  // Each 0xAARRGGBB word becomes R, G, B, A bytes by swapping red and blue within the word. It
  // runs for every rendered image, a crop among them, so four words go at a time.
  const uint32_t alphaFill = format == CAIRO_FORMAT_RGB24 ? 0xFF000000u : 0;
  using Words = uint32_t __attribute__((vector_size(16)));
  // Works on one word or on four at once. 0x80402010 becomes 0x80102040, which little-endian
  // memory holds as the bytes 40 20 10 80: red, green, blue, alpha.
  auto toRGBA = [alphaFill](auto v, auto& alphaAll) {
    // RGB24 leaves the top byte undefined, so it is set to 255; for ARGB32 the fill is 0 and
    // changes nothing.
    v |= alphaFill;
    // The top byte stays 0xFF only while every pixel seen has alpha 255.
    alphaAll &= v;
    return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
  };
  Words alphaWords = {~0u, ~0u, ~0u, ~0u};
  uint32_t alphaAll = ~0u;
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = src + static_cast<size_t>(y) * stride;
    uint8_t* out = pixels.data() + static_cast<size_t>(y) * bytesPerRow;
    int x = 0;
    // A width of 10 takes two steps of four here and leaves pixels 8 and 9 to the loop below.
    for (; x + 4 <= w; x += 4) {
      Words v;
      std::memcpy(&v, in + x * 4, sizeof v);
      v = toRGBA(v, alphaWords);
      std::memcpy(out + x * 4, &v, sizeof v);
    }
    for (; x < w; ++x) {
      uint32_t v;
      std::memcpy(&v, in + x * 4, 4);
      v = toRGBA(v, alphaAll);
      std::memcpy(out + x * 4, &v, 4);
    }
  }
  for (int i = 0; i < 4; ++i) alphaAll &= alphaWords[i];
  const bool opaque = (alphaAll & 0xFF000000u) == 0xFF000000u;
  auto image = std::shared_ptr<CGImage>(new CGImage());
  image->width_ = static_cast<size_t>(w);
  image->height_ = static_cast<size_t>(h);
  image->bytesPerRow_ = bytesPerRow;
  image->opaque_ = opaque;
  image->pixels_ = std::move(pixels);
  // The bitmap keeps its own copy rather than the caller's surface, which may be drawn on again.
  return image;
}
