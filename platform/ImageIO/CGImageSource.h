#pragma once
// Image sources: read a picture file's properties from its header, and decode a bitmap of a
// bounded size straight from the file. Backed by libvips, which is started on first use with
// only the JPEG, PNG, HEIF, WebP, GIF and TIFF loaders allowed and its operation cache off.
//
// Thread-safe: any thread may use its own sources; a source is not shared between threads.

#include <cstddef>
#include <memory>

#include "CoreGraphics/CGImage.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSURL.h"
#include "ImageIO/CGImageProperties.h"

// Source options (NSNumber values).
// Whether decoded image data may be kept in the source. Nothing decoded is kept between calls in
// either case: each thumbnail is decoded anew from the file.
inline constexpr const char* kCGImageSourceShouldCache = "kCGImageSourceShouldCache";

// Thumbnail options (NSNumber values).
// True: the thumbnail is made from the image itself, never from a smaller picture stored in the
// file (a HEIF thumbnail item). False: such a stored picture is used where the file has one.
inline constexpr const char* kCGImageSourceCreateThumbnailFromImageAlways =
    "kCGImageSourceCreateThumbnailFromImageAlways";
// Accepted for the platform's sake: a file without a stored picture gives its image either way.
inline constexpr const char* kCGImageSourceCreateThumbnailFromImageIfAbsent =
    "kCGImageSourceCreateThumbnailFromImageIfAbsent";
// True: the file's orientation is applied to the pixels, so that the result is upright (sides
// swapped for orientations 5 to 8). False: the pixels come as stored.
inline constexpr const char* kCGImageSourceCreateThumbnailWithTransform =
    "kCGImageSourceCreateThumbnailWithTransform";
// The largest width and height of the result, in pixels; the aspect ratio is kept and nothing is
// enlarged. Absent (or not above 0): the full size. Formats that can decode at a reduced size
// (JPEG, WebP) do so, so a large picture is never decoded whole.
inline constexpr const char* kCGImageSourceThumbnailMaxPixelSize =
    "kCGImageSourceThumbnailMaxPixelSize";
// True: the pixels are decoded before the call returns. The bitmaps here always hold their
// pixels in memory, so false decodes them before the return too.
inline constexpr const char* kCGImageSourceShouldCacheImmediately =
    "kCGImageSourceShouldCacheImmediately";

class CGImageSource;
using CGImageSourceRef = std::shared_ptr<CGImageSource>;

// A source for the picture file at a file URL; null when the file cannot be opened or is not in
// one of the allowed formats (judged from its contents, not its name). Reads only the signature.
CGImageSourceRef CGImageSourceCreateWithURL(const std::shared_ptr<NSURL>& url,
                                            const std::shared_ptr<NSDictionary>& options);

// The number of images in the file (frames of an animation, pages of a TIFF, top-level HEIF
// images); 0 when its header cannot be read.
std::size_t CGImageSourceGetCount(const CGImageSourceRef& source);

// The properties of the image at the index, read from the header without decoding any pixels;
// null when the header cannot be read or there is no such image. Options are not used.
std::shared_ptr<NSDictionary> CGImageSourceCopyPropertiesAtIndex(
    const CGImageSourceRef& source, std::size_t index,
    const std::shared_ptr<NSDictionary>& options);

// A bitmap (8-bit RGBA, premultiplied) of the image at the index, sized and oriented as the options
// say; null when it cannot be decoded, including when the file is truncated or corrupt.
std::shared_ptr<CGImage> CGImageSourceCreateThumbnailAtIndex(
    const CGImageSourceRef& source, std::size_t index,
    const std::shared_ptr<NSDictionary>& options);
