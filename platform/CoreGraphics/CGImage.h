#pragma once
// A bitmap in memory, immutable once made, so any thread may share it. Pixels are 8-bit red,
// green, blue and alpha in that byte order, with the colour premultiplied by alpha
// (kCGImageAlphaPremultipliedLast); rows run top to bottom, bytesPerRow apart.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

// How the fourth byte of the pixels handed to CGImageCreate is to be read.
enum class CGImageAlphaInfo {
  premultipliedLast,  // colour already multiplied by alpha
  last,               // straight alpha: multiplied in on creation
  noneSkipLast,       // opaque: the fourth byte is ignored and becomes 255
};

class CGImage {
 public:
  // Sides above this are refused: no drawing surface takes more.
  static constexpr size_t maxSide = 32767;

  ~CGImage();
  CGImage(const CGImage&) = delete;
  CGImage& operator=(const CGImage&) = delete;

  size_t width() const { return width_; }
  size_t height() const { return height_; }
  size_t bytesPerRow() const { return bytesPerRow_; }
  const uint8_t* data() const { return pixels_.data(); }
  // The premultiplied pixel at (x, y) as {r, g, b, a}; out of range gives zeros.
  std::array<uint8_t, 4> pixelAt(size_t x, size_t y) const;
  // True when every pixel is fully opaque, which lets encoders drop the alpha channel.
  bool isOpaque() const { return opaque_; }

 private:
  friend std::shared_ptr<CGImage> CGImageCreate(size_t, size_t, size_t, std::vector<uint8_t>,
                                                CGImageAlphaInfo);
  friend std::shared_ptr<CGImage> CGImageCreateWithCairoSurface(cairo_surface_t*);
  friend cairo_surface_t* CGImageCairoSurface(const CGImage&);
  CGImage() = default;

  size_t width_ = 0;
  size_t height_ = 0;
  size_t bytesPerRow_ = 0;
  bool opaque_ = false;
  std::vector<uint8_t> pixels_;
  // The same pixels in the drawing library's own layout, made on first draw; once_ guards it.
  mutable std::once_flag once_;
  mutable cairo_surface_t* surface_ = nullptr;
};

// A bitmap over the given rows, or null when the sizes do not fit: a side of 0 or above maxSide,
// rows shorter than width × 4 bytes, or fewer bytes than the rows need.
std::shared_ptr<CGImage> CGImageCreate(size_t width, size_t height, size_t bytesPerRow,
                                       std::vector<uint8_t> pixels,
                                       CGImageAlphaInfo alphaInfo = CGImageAlphaInfo::last);

inline size_t CGImageGetWidth(const std::shared_ptr<CGImage>& image) {
  return image ? image->width() : 0;
}
inline size_t CGImageGetHeight(const std::shared_ptr<CGImage>& image) {
  return image ? image->height() : 0;
}
inline size_t CGImageGetBytesPerRow(const std::shared_ptr<CGImage>& image) {
  return image ? image->bytesPerRow() : 0;
}
