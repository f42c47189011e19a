#pragma once
// Keys of the dictionary that CGImageSourceCopyPropertiesAtIndex returns; each value is an
// NSNumber read from the file's header.

// Width and height of the image as stored, before any orientation is applied.
inline constexpr const char* kCGImagePropertyPixelWidth = "PixelWidth";
inline constexpr const char* kCGImagePropertyPixelHeight = "PixelHeight";
// The EXIF orientation, 1 (up) to 8; 1 when the file says nothing.
inline constexpr const char* kCGImagePropertyOrientation = "Orientation";
inline constexpr const char* kCGImagePropertyHasAlpha = "HasAlpha";
// Bits per sample.
inline constexpr const char* kCGImagePropertyDepth = "Depth";
