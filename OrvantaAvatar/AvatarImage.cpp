/*
 * Checks a file in steps of rising cost, first its type and size on disk, then the pixel size its
 * header states, and then decodes a reduced copy. A failed check throws before the next step
 * begins, so an oversized picture costs no decoding memory.
 */
#include "OrvantaAvatar/AvatarImage.h"

#include "Foundation/NSNumber.h"
#include "ImageIO/CGImageSource.h"

namespace orvanta::AvatarImage {

std::shared_ptr<UIImage> loadDownsampled(const std::shared_ptr<NSURL>& url) {
  if (!url) throw InvalidImage::invalid;
  // Throws the platform's error unchanged.
  const auto values = url->resourceValuesForKeys({NSURLFileSizeKey, NSURLIsRegularFileKey});

  // A missing value is refused like a bad one, so a directory or a file of unknown size goes no
  // further.
  const auto isRegularFile = values->objectForKeyOfClass<NSNumber>(NSURLIsRegularFileKey);
  if (!isRegularFile || !isRegularFile->boolValue()) throw InvalidImage::invalid;
  const auto fileSize = values->objectForKeyOfClass<NSNumber>(NSURLFileSizeKey);
  if (!fileSize || fileSize->longLongValue() < 1 || fileSize->longLongValue() > kMaxFileSize)
    throw InvalidImage::invalid;

  // Scoped, so the source and with it the file are let go before the return.
  std::shared_ptr<CGImage> thumbnail;
  {
    const auto source = CGImageSourceCreateWithURL(
        url, NSDictionary::dictionaryWithEntries({{kCGImageSourceShouldCache, kCFBooleanFalse}}));
    if (!source) throw InvalidImage::invalid;

    // Only the first image of a file that holds several is used.
    const auto properties = CGImageSourceCopyPropertiesAtIndex(source, 0, nullptr);
    if (!properties) throw InvalidImage::invalid;
    const auto width = properties->objectForKeyOfClass<NSNumber>(kCGImagePropertyPixelWidth);
    if (!width) throw InvalidImage::invalid;
    const auto height = properties->objectForKeyOfClass<NSNumber>(kCGImagePropertyPixelHeight);
    if (!height) throw InvalidImage::invalid;
    // At the longest side allowed, 32768, the other side may be 1220 (39,976,960 pixels) but not
    // 1221 (40,009,728).
    const long long w = width->longLongValue();
    const long long h = height->longLongValue();
    // With both sides in range the product cannot overflow.
    if (w < 1 || w > kMaxPixelSide || h < 1 || h > kMaxPixelSide || w * h > kMaxPixelArea)
      throw InvalidImage::invalid;

    // The thumbnail is made from the full image even if the file embeds one, and the transform
    // applies the stored orientation. A 4000 by 3000 picture comes out as 512 by 384. Caching
    // immediately decodes the pixels here, while the file still exists.
    const auto options = NSDictionary::dictionaryWithEntries({
        {kCGImageSourceCreateThumbnailFromImageAlways, kCFBooleanTrue},
        {kCGImageSourceCreateThumbnailWithTransform, kCFBooleanTrue},
        {kCGImageSourceThumbnailMaxPixelSize, NSNumber::numberWithLongLong(kThumbnailMaxPixelSize)},
        {kCGImageSourceShouldCacheImmediately, kCFBooleanTrue},
    });
    thumbnail = CGImageSourceCreateThumbnailAtIndex(source, 0, options);
  }
  if (!thumbnail) throw InvalidImage::invalid;
  if (CGImageGetWidth(thumbnail) > static_cast<std::size_t>(kThumbnailMaxPixelSize) ||
      CGImageGetHeight(thumbnail) > static_cast<std::size_t>(kThumbnailMaxPixelSize))
    throw InvalidImage::invalid;
  return UIImage::imageWithCGImage(thumbnail);
}

}  // namespace orvanta::AvatarImage
