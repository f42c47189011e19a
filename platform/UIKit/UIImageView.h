#pragma once
// Shows a picture, placed in the bounds by the content mode (scale to fill unless set). Like the
// platform, the picture is not cut to the bounds unless the view clips.

#include <memory>

#include "UIKit/UIView.h"

class UIImage;

class UIImageView : public UIView {
 public:
  explicit UIImageView(CGRect frame = CGRectZero);
  // initWithImage:, the frame the image's size in points at the origin.
  static std::shared_ptr<UIImageView> initWithImage(std::shared_ptr<UIImage> image);

  std::shared_ptr<UIImage> image() const;
  void setImage(std::shared_ptr<UIImage> image);

  // The rectangle of the bounds in which the picture of that size is drawn in the mode.
  static CGRect contentRect(UIViewContentMode mode, CGRect bounds, CGSize imageSize);

  // The image's size.
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;

 private:
  std::shared_ptr<UIImage> image_;
};
