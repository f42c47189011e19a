/*
 * Turns PNG or JPEG bytes into pictures, draws them into the thread's current context and encodes
 * their bitmaps. A picture holds its bitmap with a scale and an orientation, and these are applied
 * when it is measured or drawn. Cap insets are set on a copy that shares the bitmap; drawing reads
 * them to choose between one stretched draw and nine slices. Scales and insets are checked on the
 * way in, because the later divisions and cuts rely on them being finite.
 */
#include "UIKit/UIImage.h"

#include <algorithm>
#include <cmath>

#include "UIKit/ExifOrientation.h"
#include "UIKit/ImageCodecs.h"
#include "UIKit/UIGraphics.h"

namespace {

// Every size divides by the scale, so zero, a negative, infinity or NaN becomes 1 here.
CGFloat validScale(CGFloat scale) {
  return std::isfinite(scale) && scale > 0 ? scale : 1;
}

// An infinite inset would turn into NaN when fitPair multiplies it by a factor of 0, and a
// negative one would put a cut outside the bitmap.
CGFloat validInset(CGFloat inset) {
  return std::isfinite(inset) && inset > 0 ? inset : 0;
}

// True for the quarter turns. size() and drawInRect both ask this, and must agree for a picture to
// fill its own size without distortion.
bool swapsSides(UIImageOrientation o) {
  switch (o) {
    case UIImageOrientation::left:
    case UIImageOrientation::right:
    case UIImageOrientation::leftMirrored:
    case UIImageOrientation::rightMirrored:
      return true;
    default:
      return false;
  }
}

// Two opposite insets that want more than the length are shrunk in proportion, so the pieces
// between them never get a negative size.
void fitPair(CGFloat& a, CGFloat& b, CGFloat length) {
  // Insets of 30 and 10 in a length of 20 give a factor of 0.5, so 15 and 5. The zero test avoids
  // dividing by zero when the length is negative.
  if (a + b <= length || a + b == 0) return;
  const CGFloat k = length / (a + b);
  a *= k;
  b *= k;
}

}  // namespace

// A null bitmap is accepted here, unlike in imageWithCGImage: size() is then zero and drawing does
// nothing.
UIImage::UIImage(std::shared_ptr<::CGImage> cgImage, CGFloat scale, UIImageOrientation orientation)
    : cgImage_(std::move(cgImage)), scale_(validScale(scale)), orientation_(orientation) {}

std::shared_ptr<UIImage> UIImage::imageWithCGImage(std::shared_ptr<::CGImage> cgImage,
                                                   CGFloat scale, UIImageOrientation orientation) {
  if (!cgImage) return nullptr;
  return std::make_shared<UIImage>(std::move(cgImage), scale, orientation);
}

std::shared_ptr<UIImage> UIImage::imageWithData(std::span<const uint8_t> data, CGFloat scale) {
  // PNG is tried first, and bytes that fail as PNG go to the JPEG decoder. Only the JPEG path
  // reads an orientation.
  if (auto bitmap = orvanta::codecs::decodePNG(data))
    return std::make_shared<UIImage>(std::move(bitmap), scale);
  auto bitmap = orvanta::codecs::decodeJPEG(data);
  if (!bitmap) return nullptr;
  // A camera stores its pictures as the sensor saw them and says in Exif which way is up.
  static constexpr UIImageOrientation byExif[] = {UIImageOrientation::up,
                                                  UIImageOrientation::upMirrored,
                                                  UIImageOrientation::down,
                                                  UIImageOrientation::downMirrored,
                                                  UIImageOrientation::leftMirrored,
                                                  UIImageOrientation::right,
                                                  UIImageOrientation::rightMirrored,
                                                  UIImageOrientation::left};
  // Exif counts orientations from 1 and the table from 0, so the value must lie in 1 to 8: 6 reads
  // entry 5, which is right.
  return std::make_shared<UIImage>(std::move(bitmap), scale,
                                   byExif[orvanta::codecs::jpegExifOrientation(data) - 1]);
}

CGSize UIImage::size() const {
  if (!cgImage_) return CGSizeZero;
  CGSize pixels{static_cast<CGFloat>(cgImage_->width()), static_cast<CGFloat>(cgImage_->height())};
  // Swapped before dividing: 4000 by 3000 pixels, turned right at scale 2, measure 1500 by 2000
  // points.
  if (swapsSides(orientation_)) std::swap(pixels.width, pixels.height);
  return {pixels.width / scale_, pixels.height / scale_};
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(
    UIEdgeInsets capInsets, UIImageResizingMode resizingMode) const {
  auto copy = std::make_shared<UIImage>(cgImage_, scale_, orientation_);
  // Checked before fitting, since fitPair needs finite insets that are not negative. On a picture
  // 40 points wide, left and right insets of 30 each become 20, which leaves no middle column.
  UIEdgeInsets insets{validInset(capInsets.top), validInset(capInsets.left),
                      validInset(capInsets.bottom), validInset(capInsets.right)};
  const CGSize points = size();
  fitPair(insets.left, insets.right, points.width);
  fitPair(insets.top, insets.bottom, points.height);
  copy->capInsets_ = insets;
  copy->resizingMode_ = resizingMode;
  copy->resizable_ = true;
  return copy;
}

void UIImage::drawAtPoint(CGPoint point) const {
  const CGSize s = size();
  drawInRect(CGRectMake(point.x, point.y, s.width, s.height));
}

void UIImage::drawInRect(CGRect rect) const {
  drawInRect(rect, 1);
}

void UIImage::drawInRect(CGRect rect, CGFloat alpha) const {
  CGContextRef c = UIGraphicsGetCurrentContext();
  if (!c || !cgImage_ || CGRectIsNull(rect)) return;
  // A negative width or height is turned into the same area with positive sides, which the slice
  // arithmetic below needs.
  const CGRect dest = CGRectStandardize(rect);
  CGContextSaveGState(c);
  // Multiplies the context's own alpha instead of replacing it: 0.5 drawn into a context at 0.5
  // gives 0.25. NaN draws fully transparent.
  CGContextSetAlpha(c, c->state().alpha * std::clamp<CGFloat>(std::isnan(alpha) ? 0 : alpha, 0, 1));
  // Orientations other than up are drawn by turning the context about the rectangle's middle.
  CGRect target = dest;
  if (orientation_ != UIImageOrientation::up) {
    CGContextTranslateCTM(c, CGRectGetMidX(dest), CGRectGetMidY(dest));
    CGFloat sx = 1, sy = 1, angle = 0;
    switch (orientation_) {
      case UIImageOrientation::down:
        angle = M_PI;
        break;
      case UIImageOrientation::left:
        angle = -M_PI / 2;
        break;
      case UIImageOrientation::right:
        angle = M_PI / 2;
        break;
      case UIImageOrientation::upMirrored:
        sx = -1;
        break;
      case UIImageOrientation::downMirrored:
        sy = -1;
        break;
      case UIImageOrientation::leftMirrored:
        angle = -M_PI / 2;
        sx = -1;
        break;
      case UIImageOrientation::rightMirrored:
        angle = M_PI / 2;
        sx = -1;
        break;
      case UIImageOrientation::up:
        break;
    }
    // Calls made later act on the picture first, so it is mirrored, then turned, then moved to the
    // middle of the rectangle. Changing the order would change the mirrored quarter turns.
    CGContextConcatCTM(c,
                       {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0});
    CGContextScaleCTM(c, sx, sy);
    CGSize s = dest.size;
    if (swapsSides(orientation_)) std::swap(s.width, s.height);
    // Centred on the new origin, with sides swapped for a quarter turn. For a 30 by 40 rectangle
    // the target is 40 by 30 at (-20, -15), and the turn makes it cover 30 by 40 again.
    target = CGRectMake(-s.width / 2, -s.height / 2, s.width, s.height);
  }
  if (!resizable_ || capInsets_ == UIEdgeInsetsZero) {
    CGContextDrawImageInRect(c, cgImage_, target);
    CGContextRestoreGState(c);
    return;
  }

  // Nine slices: source cuts in pixels, destination cuts in points. A destination smaller than
  // the caps shrinks them in proportion, as the platform does.
  const CGFloat pw = static_cast<CGFloat>(cgImage_->width());
  const CGFloat ph = static_cast<CGFloat>(cgImage_->height());
  // A bitmap 60 pixels wide at scale 2, with caps of 10 points, is cut at 0, 20, 40 and 60. Drawn
  // 100 points wide from 0, its destination cuts are 0, 10, 90 and 100, so only the middle
  // stretches.
  const CGFloat sx[4] = {0, capInsets_.left * scale_, pw - capInsets_.right * scale_, pw};
  const CGFloat sy[4] = {0, capInsets_.top * scale_, ph - capInsets_.bottom * scale_, ph};
  CGFloat left = capInsets_.left, right = capInsets_.right;
  CGFloat top = capInsets_.top, bottom = capInsets_.bottom;
  // Only the local copies shrink. The source cuts stay, so a small target squeezes whole corners
  // instead of cropping them.
  fitPair(left, right, target.size.width);
  fitPair(top, bottom, target.size.height);
  const CGFloat dx[4] = {target.origin.x, target.origin.x + left, CGRectGetMaxX(target) - right,
                         CGRectGetMaxX(target)};
  const CGFloat dy[4] = {target.origin.y, target.origin.y + top, CGRectGetMaxY(target) - bottom,
                         CGRectGetMaxY(target)};
  // Neighbouring slices share an edge. Antialiasing an edge that falls inside a pixel would let
  // the background show through as a seam. The restore below undoes this setting.
  CGContextSetShouldAntialias(c, false);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const CGRect src = CGRectMake(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
      const CGRect dst = CGRectMake(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
      // A zero inset, or caps that meet, leave an empty row or column with nothing to draw.
      if (src.size.width <= 0 || src.size.height <= 0 || dst.size.width <= 0 ||
          dst.size.height <= 0)
        continue;
      CGContextDrawImageInRect(c, cgImage_, dst, src);
    }
  }
  CGContextRestoreGState(c);
}

std::optional<std::vector<uint8_t>> UIImageJPEGRepresentation(const std::shared_ptr<UIImage>& image,
                                                              CGFloat compressionQuality) {
  // NaN is turned away here because clamp would let it through to the rounding, which has no
  // defined result for it.
  if (!image || !image->CGImage() || std::isnan(compressionQuality)) return std::nullopt;
  const CGFloat q = std::clamp<CGFloat>(compressionQuality, 0, 1);
  // 0.85 becomes 85, and 0 is raised to 1, the lowest quality passed to the encoder.
  const int quality = std::clamp(static_cast<int>(std::lround(q * 100)), 1, 100);
  return orvanta::codecs::encodeJPEG(*image->CGImage(), quality);
}

std::optional<std::vector<uint8_t>> UIImagePNGRepresentation(
    const std::shared_ptr<UIImage>& image) {
  if (!image || !image->CGImage()) return std::nullopt;
  return orvanta::codecs::encodePNG(*image->CGImage(), 6);
}
