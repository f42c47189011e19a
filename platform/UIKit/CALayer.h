#pragma once
// The drawing side of a view: its rounded corners and whether its content is cut to its bounds.
// Every view has one (UIView::layer()); the view's clipsToBounds is the layer's masksToBounds.

#include <memory>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"

class UIColor;

class CALayer : public NSObject {
 public:
  // The background is always drawn with these corners; content and subviews are cut to them
  // only with masksToBounds. A radius that is negative or not finite counts as 0.
  CGFloat cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(CGFloat radius);
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
  // A border drawn inside the bounds, over the content.
  CGFloat borderWidth() const { return borderWidth_; }
  void setBorderWidth(CGFloat width);
  std::shared_ptr<UIColor> borderColor() const { return borderColor_; }
  void setBorderColor(std::shared_ptr<UIColor> color) { borderColor_ = std::move(color); }

 private:
  CGFloat cornerRadius_ = 0;
  bool masksToBounds_ = false;
  CGFloat borderWidth_ = 0;
  std::shared_ptr<UIColor> borderColor_;
};
