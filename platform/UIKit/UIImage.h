#pragma once
// A picture over a bitmap (CGImage) with a scale: its size in points is its size in pixels
// divided by the scale. Images are immutable and may be made, shared and encoded on any thread;
// drawing them goes to the calling thread's current context.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/NSObject.h"
#include "UIKit/UIEdgeInsets.h"

// Pictures from data take their orientation from a JPEG's Exif block, as on the platform;
// renderers draw upright.
enum class UIImageOrientation {
  up,
  down,
  left,
  right,
  upMirrored,
  downMirrored,
  leftMirrored,
  rightMirrored
};

// The platform's values: tile 0, stretch 1.
enum class UIImageResizingMode { tile = 0, stretch = 1 };

class UIImage : public NSObject {
 public:
  // A scale that is not a positive finite number becomes 1.
  UIImage(std::shared_ptr<::CGImage> cgImage, CGFloat scale,
          UIImageOrientation orientation = UIImageOrientation::up);

  // Null for a null bitmap.
  static std::shared_ptr<UIImage> imageWithCGImage(
      std::shared_ptr<::CGImage> cgImage, CGFloat scale = 1,
      UIImageOrientation orientation = UIImageOrientation::up);
  // Decodes PNG or JPEG bytes; null when they are neither or cannot be decoded whole.
  static std::shared_ptr<UIImage> imageWithData(std::span<const uint8_t> data, CGFloat scale = 1);

  // The pixel size over the scale; left and right orientations swap width and height.
  CGSize size() const;
  CGFloat scale() const { return scale_; }
  UIImageOrientation imageOrientation() const { return orientation_; }
  std::shared_ptr<::CGImage> CGImage() const { return cgImage_; }

  // A copy drawn in nine slices: the corners, as the insets (in points) cut them, keep their size
  // at any drawn size; the edges stretch along one axis and the middle along both. Tile mode is
  // drawn as stretch. Insets that are negative or not finite count as 0, and opposite insets
  // that add up to more than the image are scaled down to fit it.
  std::shared_ptr<UIImage> resizableImageWithCapInsets(
      UIEdgeInsets capInsets, UIImageResizingMode resizingMode = UIImageResizingMode::tile) const;
  UIEdgeInsets capInsets() const { return capInsets_; }
  UIImageResizingMode resizingMode() const { return resizingMode_; }
  bool isResizable() const { return resizable_; }

  // Into the current context, stretched over the rectangle (in nine slices when resizable), with
  // good interpolation, blending over what is there. Nothing without a current context.
  void drawInRect(CGRect rect) const;
  void drawInRect(CGRect rect, CGFloat alpha) const;
  void drawAtPoint(CGPoint point) const;

 private:
  std::shared_ptr<::CGImage> cgImage_;
  CGFloat scale_;
  UIImageOrientation orientation_;
  UIEdgeInsets capInsets_;
  UIImageResizingMode resizingMode_ = UIImageResizingMode::tile;
  bool resizable_ = false;
};

// Encodes the image as JPEG at a quality of 0 (smallest) to 1 (best), limited to that range; the
// alpha channel is dropped, so transparent parts come out black. nullopt for an image without a
// bitmap or when the encoder fails.
std::optional<std::vector<uint8_t>> UIImageJPEGRepresentation(const std::shared_ptr<UIImage>& image,
                                                              CGFloat compressionQuality);
// Encodes the image as PNG, with alpha unless it is opaque. nullopt as above.
std::optional<std::vector<uint8_t>> UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image);
