#pragma once
// Turns the square of the picture that the person framed into the small JPEG the script gets, as
// a data URL.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "UIKit/UIImage.h"

namespace orvanta {

inline constexpr CGFloat kAvatarCropMaxSide = 256;
inline constexpr std::size_t kAvatarCropMaxJPEGBytes = 262144;

// The part of the rectangle (in the picture's points, origin top left) that lies inside the
// picture, its shorter side scaled to at most 256 pixels and centred on an opaque square, encoded
// as JPEG at quality 0.8: "data:image/jpeg;base64," and the Base64 of the bytes. Throws
// AvatarImage::InvalidImage when nothing of the rectangle is inside the picture or the encoding
// fails. Any thread; keeps nothing.
std::string renderCropDataURL(const std::shared_ptr<UIImage>& image, CGRect cropRect);

// The data URL of encoded JPEG bytes: 1 to 262,144 of them, else InvalidImage.
std::string avatarJPEGDataURL(const std::optional<std::vector<std::uint8_t>>& jpeg);

}  // namespace orvanta
