#include "ScriptUI/ScriptScrollView.h"

#include <limits>

namespace orvanta {

ScriptScrollView::ScriptScrollView() : content_(std::make_shared<UIStackView>()) {
  content_->setAxis(UILayoutConstraintAxis::vertical);
  setAlwaysBounceVertical(true);
  setClipsToBounds(true);
}

CGSize ScriptScrollView::sizeThatFits(CGSize size) const {
  return {size.width, 0};
}

void ScriptScrollView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  if (!content_->superview()) addSubview(content_);
  // Scrolling moves the bounds only and asks for no layout; a new width or a change below does.
  const CGFloat width = bounds().size.width;
  if (width == laidOutWidth_ && content_->layoutGeneration() == laidOutGeneration_) return;
  laidOutWidth_ = width;
  const CGFloat height =
      content_->sizeThatFits({width, std::numeric_limits<CGFloat>::infinity()}).height;
  content_->setFrame(CGRectMake(0, 0, width, height));
  content_->layoutIfNeeded();
  setContentSize({width, height});
  laidOutGeneration_ = content_->layoutGeneration();
}

}  // namespace orvanta
