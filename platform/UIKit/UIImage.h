#pragma once
// A picture over a bitmap, with its scale and orientation.

#include <memory>

#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/NSObject.h"

enum class UIImageOrientation { up };

class UIImage : public NSObject {
 public:
  UIImage(std::shared_ptr<::CGImage> cgImage, CGFloat scale,
          UIImageOrientation orientation = UIImageOrientation::up)
      : cgImage_(std::move(cgImage)), scale_(scale), orientation_(orientation) {}
  static std::shared_ptr<UIImage> imageWithCGImage(
      std::shared_ptr<::CGImage> cgImage, CGFloat scale = 1,
      UIImageOrientation orientation = UIImageOrientation::up) {
    return cgImage ? std::make_shared<UIImage>(std::move(cgImage), scale, orientation) : nullptr;
  }
  CGSize size() const {
    return {static_cast<CGFloat>(cgImage_->width()) / scale_,
            static_cast<CGFloat>(cgImage_->height()) / scale_};
  }
  CGFloat scale() const { return scale_; }
  UIImageOrientation imageOrientation() const { return orientation_; }
  std::shared_ptr<::CGImage> CGImage() const { return cgImage_; }

 private:
  std::shared_ptr<::CGImage> cgImage_;
  CGFloat scale_;
  UIImageOrientation orientation_;
};
