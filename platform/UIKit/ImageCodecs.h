#pragma once
// PNG and JPEG reading and writing behind UIImage and screenshots.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "CoreGraphics/CGImage.h"

namespace orvanta::codecs {

std::shared_ptr<CGImage> decodePNG(std::span<const uint8_t> data);
std::shared_ptr<CGImage> decodeJPEG(std::span<const uint8_t> data);
// The pixel size a PNG's or JPEG's header declares, read without decoding; null for anything else.
struct PictureSize {
  uint64_t width, height;
};
std::optional<PictureSize> pictureSize(std::span<const uint8_t> data);

std::optional<std::vector<uint8_t>> encodeJPEG(const CGImage& image, int quality);

// Rows of 32-bit pixels in the drawing library's layout (native-endian 0xAARRGGBB, alpha
// premultiplied), as screenshots hold them.
struct NativePixels {
  const uint8_t* data;
  int width;
  int height;
  int stride;
  bool opaque;  // alpha is known to be 255 everywhere, or to be ignored
};
// Fast settings: screens are large and mostly flat, where light compression costs little size.
std::optional<std::vector<uint8_t>> encodePNG(const NativePixels& pixels, int compressionLevel);
std::optional<std::vector<uint8_t>> encodePNG(const CGImage& image, int compressionLevel);

}  // namespace orvanta::codecs
