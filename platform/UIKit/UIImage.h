#pragma once
// A picture over a bitmap, with its scale and orientation.

#include <memory>

#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"

enum class UIImageOrientation { up };

class UIImage {
 public:
  explicit UIImage(CGImageRef image, CGFloat scale = 1) : image_(std::move(image)), scale_(scale) {}
  static std::shared_ptr<UIImage> imageWithCGImage(CGImageRef image) {
    return image ? std::make_shared<UIImage>(std::move(image)) : nullptr;
  }
  CGImageRef CGImage() const { return image_; }
  CGFloat scale() const { return scale_; }
  UIImageOrientation imageOrientation() const { return UIImageOrientation::up; }
  CGSize size() const {
    return {static_cast<CGFloat>(image_->width()) / scale_,
            static_cast<CGFloat>(image_->height()) / scale_};
  }

 private:
  CGImageRef image_;
  CGFloat scale_;
};
