#pragma once
// An image a person can pinch and drag: a scroll view that zooms the picture it holds, which
// fills the view at the lowest zoom.

#include <memory>

#include "UIKit/UIImageView.h"
#include "UIKit/UIScrollView.h"

namespace orvanta {

class ScriptZoomView : public UIScrollView, public UIScrollViewDelegate {
 public:
  static std::shared_ptr<ScriptZoomView> make(std::shared_ptr<UIImageView> picture,
                                              CGFloat maximumZoom);

  std::shared_ptr<UIView> viewForZoomingInScrollView(
      const std::shared_ptr<UIScrollView>&) override {
    return picture_;
  }
  void layoutSubviews() override;

  explicit ScriptZoomView(std::shared_ptr<UIImageView> picture);

 private:
  std::shared_ptr<UIImageView> picture_;
};

}  // namespace orvanta
