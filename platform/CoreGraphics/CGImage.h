#pragma once
// A bitmap in memory: 8-bit RGBA rows, not premultiplied.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CGImage {
 public:
  CGImage(std::size_t width, std::size_t height, std::size_t bytesPerRow,
          std::vector<std::uint8_t> pixels)
      : width_(width), height_(height), bytesPerRow_(bytesPerRow), pixels_(std::move(pixels)) {}

  std::size_t width() const { return width_; }
  std::size_t height() const { return height_; }
  std::size_t bytesPerRow() const { return bytesPerRow_; }
  const std::uint8_t* data() const { return pixels_.data(); }

 private:
  std::size_t width_, height_, bytesPerRow_;
  std::vector<std::uint8_t> pixels_;
};

using CGImageRef = std::shared_ptr<CGImage>;

inline std::size_t CGImageGetWidth(const CGImageRef& image) {
  return image ? image->width() : 0;
}
inline std::size_t CGImageGetHeight(const CGImageRef& image) {
  return image ? image->height() : 0;
}
