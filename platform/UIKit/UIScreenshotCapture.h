#pragma once
// The two halves of a screenshot, apart so that each can be measured: drawing the screen into a
// bitmap, and encoding that bitmap.

#include <cstdint>
#include <memory>
#include <vector>

#include "CoreGraphics/CGImage.h"

typedef struct _cairo_surface cairo_surface_t;

namespace orvanta::uikit {

class ScreenCapture {
 public:
  // Draws the key window at the screen's scale. Throws std::runtime_error without one.
  ScreenCapture();
  ~ScreenCapture();
  ScreenCapture(const ScreenCapture&) = delete;
  ScreenCapture& operator=(const ScreenCapture&) = delete;

  int width() const;
  int height() const;
  // Throws std::runtime_error when the encoder fails.
  std::vector<uint8_t> encodePNG() const;
  std::shared_ptr<CGImage> image() const;

 private:
  cairo_surface_t* surface_;
};

}  // namespace orvanta::uikit
