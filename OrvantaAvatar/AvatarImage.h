#pragma once
// Turns the file that the photo picker handed over into a small upright picture for the crop
// screen, refusing what is not a sound picture of a sensible size before any pixel is decoded.

#include <memory>

#include "Foundation/NSURL.h"
#include "UIKit/UIImage.h"

namespace orvanta::AvatarImage {

// The profile-photo subsystem's one failure. It carries nothing: every refusal is alike.
struct InvalidImage {
  enum class Case { invalid };
  static const InvalidImage invalid;
  Case value = Case::invalid;
  friend bool operator==(const InvalidImage&, const InvalidImage&) { return true; }
};
inline const InvalidImage InvalidImage::invalid{};

// Limits, all inclusive.
inline constexpr long long kMaxFileSize = 16 * 1024 * 1024;
inline constexpr long long kMaxPixelSide = 32768;
inline constexpr long long kMaxPixelArea = 40'000'000;
inline constexpr long long kThumbnailMaxPixelSize = 512;

// A picture of at most 512 pixels a side, upright, scale 1, decoded from the file at the URL.
// Throws InvalidImage for every refusal, and the NSError of the file system when the file's
// resource values cannot be read. Keeps nothing of the file once it returns. Any thread.
std::shared_ptr<UIImage> loadDownsampled(const std::shared_ptr<NSURL>& url);

}  // namespace orvanta::AvatarImage
