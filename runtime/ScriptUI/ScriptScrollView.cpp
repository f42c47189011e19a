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
  const CGFloat width = bounds().size.width;
  if (width == laidOutWidth_) return;
  laidOutWidth_ = width;
  const CGFloat height =
      content_->sizeThatFits({width, std::numeric_limits<CGFloat>::infinity()}).height;
  content_->setFrame(CGRectMake(0, 0, width, height));
  setContentSize({width, height});
}

}  // namespace orvanta
