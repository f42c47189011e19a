/*
 * Measures and places views in one column. itemSize is the one rule for an item's size, and
 * sizeThatFits and layoutSubviews both call it with the width left inside the padding, so for
 * equal widths the height reported is the height laid out. Sizes are not cached; each pass
 * measures again.
 */
#include "ScriptHost/ScriptStackView.h"

#include <algorithm>
#include <limits>

namespace orvanta {

ScriptStackView::ScriptStackView(CGFloat padding, CGFloat spacing)
    : padding_(padding), spacing_(spacing) {}

void ScriptStackView::addItem(std::shared_ptr<UIView> view, std::optional<CGSize> size) {
  addSubview(view);
  items_.push_back({std::move(view), size});
  setNeedsLayout();
}

CGSize ScriptStackView::itemSize(const Item& item, CGFloat width) const {
  if (item.size) {
    // Narrower than given when the stack is: the aspect stays.
    if (item.size->width <= width || item.size->width <= 0) return *item.size;
    // A 400 by 200 item in a width of 300 becomes 300 by 150.
    return {width, item.size->height * width / item.size->width};
  }
  const CGSize wanted = item.view->sizeThatFits({width, std::numeric_limits<CGFloat>::infinity()});
  return {width, std::max<CGFloat>(0, wanted.height)};
}

CGSize ScriptStackView::sizeThatFits(CGSize size) const {
  const CGFloat inner = std::max<CGFloat>(0, size.width - 2 * padding_);
  CGFloat height = 2 * padding_;
  // The first item adds no spacing, so three items add it twice.
  for (std::size_t i = 0; i < items_.size(); ++i)
    height += itemSize(items_[i], inner).height + (i ? spacing_ : 0);
  return {size.width, height};
}

void ScriptStackView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect area = bounds();
  const CGFloat inner = std::max<CGFloat>(0, area.size.width - 2 * padding_);
  CGFloat y = area.origin.y + padding_;
  for (const auto& item : items_) {
    const CGSize size = itemSize(item, inner);
    const CGFloat x = area.origin.x + padding_ + (inner - size.width) / 2;
    item.view->setFrame(CGRectMake(x, y, size.width, size.height));
    y += size.height + spacing_;
  }
}

}  // namespace orvanta
