/*
 * Wraps an image view in a scroll view that is its own zoom delegate and refits the picture
 * whenever its size changes.
 */
#include "ScriptUI/ScriptZoomView.h"

namespace orvanta {

ScriptZoomView::ScriptZoomView(std::shared_ptr<UIImageView> picture)
    : picture_(std::move(picture)) {
  setBounces(false);
  setBouncesZoom(false);
  setClipsToBounds(true);
}

std::shared_ptr<ScriptZoomView> ScriptZoomView::make(std::shared_ptr<UIImageView> picture,
                                                     CGFloat maximumZoom) {
  auto zoom = std::make_shared<ScriptZoomView>(picture);
  zoom->addSubview(std::move(picture));
  zoom->setDelegate(zoom);  // held weakly: no cycle
  zoom->setMaximumZoomScale(maximumZoom);
  return zoom;
}

void ScriptZoomView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  // Above the lowest zoom, the frame and content size reflect the pinch, and resetting them would
  // disturb it.
  if (zoomScale() == minimumZoomScale() && bounds().size != picture_->bounds().size) {
    picture_->setFrame({{0, 0}, bounds().size});
    setContentSize(bounds().size);
  }
}

}  // namespace orvanta
