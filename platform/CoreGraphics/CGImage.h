#pragma once
// A bitmap in memory: 8-bit RGBA rows, colour premultiplied by alpha.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum class CGImageAlphaInfo { premultipliedLast, last, noneSkipLast };

class CGImage {
 public:
  size_t width() const { return width_; }
  size_t height() const { return height_; }
  size_t bytesPerRow() const { return bytesPerRow_; }
  const uint8_t* data() const { return pixels_.data(); }

 private:
  friend std::shared_ptr<CGImage> CGImageCreate(size_t, size_t, size_t, std::vector<uint8_t>,
                                                CGImageAlphaInfo);
  CGImage() = default;
  size_t width_ = 0, height_ = 0, bytesPerRow_ = 0;
  std::vector<uint8_t> pixels_;
};

inline std::shared_ptr<CGImage> CGImageCreate(size_t width, size_t height, size_t bytesPerRow,
                                              std::vector<uint8_t> pixels,
                                              CGImageAlphaInfo alphaInfo = CGImageAlphaInfo::last) {
  if (width == 0 || height == 0 || bytesPerRow < width * 4 || pixels.size() < bytesPerRow * height)
    return nullptr;
  if (alphaInfo == CGImageAlphaInfo::last)
    for (size_t y = 0; y < height; ++y)
      for (size_t x = 0; x < width; ++x) {
        uint8_t* p = &pixels[y * bytesPerRow + x * 4];
        for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * p[3] + 127) / 255);
      }
  auto image = std::shared_ptr<CGImage>(new CGImage());
  image->width_ = width;
  image->height_ = height;
  image->bytesPerRow_ = bytesPerRow;
  image->pixels_ = std::move(pixels);
  return image;
}

inline size_t CGImageGetWidth(const std::shared_ptr<CGImage>& image) {
  return image ? image->width() : 0;
}
inline size_t CGImageGetHeight(const std::shared_ptr<CGImage>& image) {
  return image ? image->height() : 0;
}
