#pragma once
// Pictures for the crop tests, made in memory: bands of colour across, so that which columns an
// output shows can be read off its pixels.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "UIKit/UIImage.h"

namespace orvanta::testing {

using Colour = std::array<std::uint8_t, 4>;
inline constexpr Colour kBandColours[] = {
    {220, 30, 30, 255}, {30, 200, 40, 255}, {30, 40, 220, 255}, {250, 250, 250, 255}};

// A picture of width by height pixels in four bands of equal width, left to right red, green,
// blue and white; `alpha` 0 makes it wholly transparent.
inline std::shared_ptr<UIImage> bandedPicture(int width, int height, std::uint8_t alpha = 255) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Colour& c = kBandColours[std::min(3, x * 4 / width)];
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = alpha;
    }
  return UIImage::imageWithCGImage(CGImageCreate(width, height, width * 4, std::move(pixels)));
}

inline bool near(const Colour& a, const Colour& b, int tolerance = 30) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
  return true;
}

}  // namespace orvanta::testing
