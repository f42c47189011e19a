#pragma once
// Small picture files made on the spot, in each format the shell reads, so the tests commit no
// binary fixtures and each says what it holds.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "CoreGraphics/CGImage.h"

namespace orvanta::testing {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

enum class ImageFormat { jpeg, png, webp, gif, tiff, heic };

using PixelFunction = std::function<Rgba(int x, int y)>;

// A picture whose pixels the function gives; `orientation` (1 to 8) goes in its metadata, the
// pixels stay as given. Throws std::runtime_error when it cannot be written.
void writeImage(const std::filesystem::path& file, ImageFormat format, int width, int height,
                const PixelFunction& pixel, int orientation = 1);

// One colour throughout, made without holding the pixels, so it may be large.
void writeSolidImage(const std::filesystem::path& file, ImageFormat format, int width, int height,
                     Rgba colour);
// One grey level throughout, stored with a single band.
void writeSolidGreyImage(const std::filesystem::path& file, ImageFormat format, int width,
                         int height, std::uint8_t level);

// The signature and header of an 8-bit RGB PNG of that size, and the start of its compressed
// rows: a sound header over pixel data cut short.
void writePngHead(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height);

// A 16 by 16 PNG with `count` tEXt chunks before its image data, each declaring `declaredLength`
// bytes of data and holding `heldLength`. When they hold what they declare the picture follows
// whole; otherwise the file ends after the first of them, a chunk that lies about its size.
void writePngWithText(const std::filesystem::path& file, int count, std::uint32_t declaredLength,
                      std::size_t heldLength);

// An animation with one frame of each colour.
void writeAnimatedGif(const std::filesystem::path& file, int width, int height,
                      const std::vector<Rgba>& frames);

// A HEIC file whose primary image is one colour and whose stored thumbnail, of at most
// `thumbnailSide` pixels a side, is another.
void writeHeicWithThumbnail(const std::filesystem::path& file, int width, int height, Rgba image,
                            int thumbnailSide, Rgba thumbnail);

// The colour of a pixel of a bitmap.
Rgba pixelAt(const CGImage& image, int x, int y);

// Whether two colours differ by at most `tolerance` in each channel.
bool near(Rgba a, Rgba b, int tolerance = 24);

}  // namespace orvanta::testing
