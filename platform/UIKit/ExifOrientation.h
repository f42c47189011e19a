#pragma once
// The orientation a JPEG's Exif block records (tag 0x0112 of its first image directory), as the
// platform reads it to draw a camera's picture upright. Only the header is looked at, every
// offset checked against the data; anything missing or out of bounds reads as upright.

#include <cstdint>
#include <span>

namespace orvanta::codecs {

// 1 (upright) to 8, as Exif numbers them.
int jpegExifOrientation(std::span<const uint8_t> data);

}  // namespace orvanta::codecs
