#pragma once
// A list that scrolls: a vertical scroll view whose content is a vertical stack as wide as the
// view and as tall as its views ask. The person's pans move it, with bounces. Scrolling moves
// the bounds only, so the rows are laid out once and not again as the list moves.

#include <memory>

#include "UIKit/UIScrollView.h"
#include "UIKit/UIStackView.h"

namespace orvanta {

class ScriptScrollView : public UIScrollView {
 public:
  ScriptScrollView();

  const std::shared_ptr<UIStackView>& content() const { return content_; }

  // The size given: a list takes the room its stack gives it.
  CGSize sizeThatFits(CGSize size) const override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<UIStackView> content_;
  CGFloat laidOutWidth_ = -1;
  unsigned long long laidOutGeneration_ = 0;
};

}  // namespace orvanta
