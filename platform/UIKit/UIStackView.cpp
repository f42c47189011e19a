/*
 * Lays out a line of views by computing their frames from stored settings. The setters clean their
 * lengths, store them and ask for layout; nothing moves until layoutSubviews runs. Both
 * layoutSubviews and sizeThatFits go through place, which either yields frames to apply or, when
 * given a length pointer, measures the line. Measured sizes are kept for the current layout
 * generation, so nested stacks do not repeat the work.
 */
#include "UIKit/UIStackView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Dispatch/Dispatch.h"

namespace {

// Stands for "no limit" when a view is asked for its size along one side.
constexpr CGFloat kUnbounded = std::numeric_limits<CGFloat>::infinity();

// Lengths pass through here so that sums stay finite: -4, NaN and infinity all become 0.
CGFloat validLength(CGFloat value) {
  return std::isfinite(value) && value > 0 ? value : 0;
}

}  // namespace

UIStackView::UIStackView(CGRect frame) : UIView(frame) {}

std::shared_ptr<UIStackView> UIStackView::initWithArrangedSubviews(
    std::vector<std::shared_ptr<UIView>> views) {
  auto stack = std::make_shared<UIStackView>();
  // Going through addArrangedSubview skips nulls and keeps the last place of a repeated view: a,
  // b, a ends as b, a.
  for (auto& view : views) stack->addArrangedSubview(std::move(view));
  return stack;
}

// Refers to the live list, so adding or removing an arranged view while iterating over it
// invalidates the iteration.
const std::vector<std::shared_ptr<UIView>>& UIStackView::arrangedSubviews() const {
  return arranged_;
}

void UIStackView::addArrangedSubview(std::shared_ptr<UIView> view) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!view) return;
  // Erasing first keeps each view in the list once. Its arrangement stays, since that is stored by
  // address and not by position.
  std::erase(arranged_, view);
  addSubview(view);
  arranged_.push_back(std::move(view));
  setNeedsLayout();
}

void UIStackView::removeArrangedSubview(const std::shared_ptr<UIView>& view) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  std::erase(arranged_, view);
  // The map does not own the views it is keyed by, so the entry goes too. A view added again
  // starts from the default arrangement.
  arrangements_.erase(view.get());
  setNeedsLayout();
}

void UIStackView::setAxis(UILayoutConstraintAxis axis) {
  axis_ = axis;
  setNeedsLayout();
}

void UIStackView::setAlignment(UIStackViewAlignment alignment) {
  alignment_ = alignment;
  setNeedsLayout();
}

void UIStackView::setDistribution(UIStackViewDistribution distribution) {
  distribution_ = distribution;
  setNeedsLayout();
}

void UIStackView::setSlackAlignment(UIStackViewAlignment alignment) {
  slackAlignment_ = alignment;
  setNeedsLayout();
}

void UIStackView::setSpacing(CGFloat spacing) {
  spacing_ = validLength(spacing);
  setNeedsLayout();
}

void UIStackView::setLayoutMargins(UIEdgeInsets margins) {
  layoutMargins_ = {validLength(margins.top), validLength(margins.left),
                    validLength(margins.bottom), validLength(margins.right)};
  setNeedsLayout();
}

void UIStackView::setLayoutMarginsRelativeArrangement(bool relative) {
  marginsRelative_ = relative;
  setNeedsLayout();
}

UIStackViewArrangement UIStackView::arrangement(const std::shared_ptr<UIView>& view) const {
  const auto it = arrangements_.find(view.get());
  return it == arrangements_.end() ? UIStackViewArrangement{} : it->second;
}

// The view need not be arranged yet, so an arrangement can be set before the view is added.
void UIStackView::setArrangement(const std::shared_ptr<UIView>& view,
                                 UIStackViewArrangement arrangement) {
  if (!view) return;
  // An unset size stays unset, which means "ask the view", while an invalid one such as -5 becomes
  // a fixed size of 0.
  auto clean = [](std::optional<CGFloat> v) -> std::optional<CGFloat> {
    if (!v) return std::nullopt;
    return validLength(*v);
  };
  arrangement.width = clean(arrangement.width);
  arrangement.height = clean(arrangement.height);
  arrangement.flex = validLength(arrangement.flex);
  const UIEdgeInsets m = arrangement.margin;
  arrangement.margin = {validLength(m.top), validLength(m.left), validLength(m.bottom),
                        validLength(m.right)};
  arrangements_[view.get()] = arrangement;
  setNeedsLayout();
}

UIEdgeInsets UIStackView::insets() const {
  return marginsRelative_ ? layoutMargins_ : UIEdgeInsetsZero;
}

// Works in main and cross terms: for a vertical stack main is y and height, cross x and width.
std::vector<UIStackView::Placed> UIStackView::place(CGSize size, CGFloat* length) const {
  const bool vertical = axis_ == UILayoutConstraintAxis::vertical;
  // A length pointer means the caller wants a size, not frames to apply; this changes how fill
  // works across the line and adds an extra last entry.
  const bool measuring = length != nullptr;
  const UIEdgeInsets in = insets();
  const CGFloat mainStart = vertical ? in.top : in.left;
  const CGFloat crossStart = vertical ? in.left : in.top;
  // Margins larger than the stack leave 0, not a negative length. An infinite side stays infinite.
  const CGFloat mainLength =
      std::max<CGFloat>(0, (vertical ? size.height : size.width) -
                               (vertical ? in.top + in.bottom : in.left + in.right));
  const CGFloat crossLength =
      std::max<CGFloat>(0, (vertical ? size.width : size.height) -
                               (vertical ? in.left + in.right : in.top + in.bottom));

  // One visible view, with its arrangement already turned into main and cross terms so that the
  // steps below rarely need to know the axis.
  struct Item {
    UIView* view = nullptr;
    UIStackViewArrangement a;
    CGFloat marginBefore = 0, marginAfter = 0, crossBefore = 0, crossAfter = 0;
    CGFloat main = 0, cross = 0, crossRoom = 0;
    std::optional<CGFloat> fixedMain, fixedCross;
  };
  std::vector<Item> items;
  for (const auto& view : arranged_) {
    // Hidden views never become items, so they take neither spacing nor a share of the room.
    if (view->isHidden()) continue;
    Item item;
    item.view = view.get();
    if (const auto it = arrangements_.find(view.get()); it != arrangements_.end())
      item.a = it->second;
    const UIEdgeInsets& m = item.a.margin;
    item.marginBefore = vertical ? m.top : m.left;
    item.marginAfter = vertical ? m.bottom : m.right;
    item.crossBefore = vertical ? m.left : m.top;
    item.crossAfter = vertical ? m.right : m.bottom;
    item.fixedMain = vertical ? item.a.height : item.a.width;
    item.fixedCross = vertical ? item.a.width : item.a.height;
    item.crossRoom = std::max<CGFloat>(0, crossLength - item.crossBefore - item.crossAfter);
    items.push_back(item);
  }
  // Asks the view for its size and returns it turned: width is the main length and height the
  // cross length, whatever the axis.
  auto natural = [&](const Item& item, CGFloat along, CGFloat across) {
    const CGSize fit =
        item.view->sizeThatFits(vertical ? CGSize{across, along} : CGSize{along, across});
    return vertical ? CGSize{validLength(fit.height), validLength(fit.width)}
                    : CGSize{validLength(fit.width), validLength(fit.height)};
  };
  // Measured across in a stack of unbounded width, or when only measuring, fill takes what the
  // view asks for: the stack then hugs its content.
  const bool fillsAcross = alignment_ == UIStackViewAlignment::fill && std::isfinite(crossLength);
  // A fixed cross size wins and is not limited; next comes the full room for fill; otherwise the
  // view's own wish, cut to the room when that is finite.
  auto crossFor = [&](const Item& item, CGFloat main) -> CGFloat {
    if (item.fixedCross) return *item.fixedCross;
    if (fillsAcross && !measuring) return item.crossRoom;
    const CGFloat wanted =
        natural(item, vertical ? kUnbounded : main, vertical ? item.crossRoom : kUnbounded).height;
    return std::isfinite(item.crossRoom) ? std::min(wanted, item.crossRoom) : wanted;
  };

  // The cross side of a vertical stack's views decides their height (text wraps), so it comes
  // first there; in a horizontal stack the widths come first.
  CGFloat used = 0;
  CGFloat flexTotal = 0;
  for (auto& item : items) {
    if (vertical) {
      // The 0 is not used: for a vertical stack crossFor asks with an unbounded height.
      item.cross = crossFor(item, 0);
      // Flexible views stay at 0 here and get their length from the distribution below, except
      // under equalSpacing, which ignores flex. Under fill the height is asked for at the full
      // room even when measuring, so it matches the width that layout will give.
      if (item.fixedMain)
        item.main = *item.fixedMain;
      else if (item.a.flex <= 0 || distribution_ == UIStackViewDistribution::equalSpacing)
        item.main =
            natural(item, kUnbounded, fillsAcross && !item.fixedCross ? item.crossRoom : item.cross)
                .width;
    } else if (item.fixedMain) {
      item.main = *item.fixedMain;
    } else if (item.a.flex <= 0 || distribution_ == UIStackViewDistribution::equalSpacing) {
      // The limit is per view, so several views together can still run past the end.
      item.main = std::min(natural(item, mainLength, item.crossRoom).width, mainLength);
    }
    if (distribution_ == UIStackViewDistribution::fill) flexTotal += item.a.flex;
    used += item.main + item.marginBefore + item.marginAfter;
  }
  const std::size_t n = items.size();
  CGFloat gap = spacing_;
  if (n > 1) used += spacing_ * static_cast<CGFloat>(n - 1);
  // Unbounded length leaves nothing to share out. A line that is too long makes this negative, and
  // the cases below that use it act only on positive room.
  const CGFloat room = std::isfinite(mainLength) ? mainLength - used : 0;
  CGFloat slack = 0;
  switch (distribution_) {
    case UIStackViewDistribution::fill:
      // With length 370, spacing 10 and views of fixed 50, flex 1 and flex 2, used is 70 and room
      // 300, so the flexible views get 100 and 200. Without flex, the room goes before the first
      // view, half or whole, or stays after the last.
      if (room > 0 && flexTotal > 0)
        for (auto& item : items) item.main += room * item.a.flex / flexTotal;
      else if (room > 0 && slackAlignment_ == UIStackViewAlignment::center)
        slack = room / 2;
      else if (room > 0 && slackAlignment_ == UIStackViewAlignment::trailing)
        slack = room;
      break;
    case UIStackViewDistribution::fillEqually: {
      // Leaving early on an empty stack avoids n - 1 wrapping around and a division by zero.
      if (n == 0 || !std::isfinite(mainLength)) break;
      CGFloat margins = spacing_ * static_cast<CGFloat>(n - 1);
      for (const auto& item : items) margins += item.marginBefore + item.marginAfter;
      // Replaces fixed and natural lengths alike: three views in 320 with spacing 10 and no
      // margins get (320 - 20) / 3 = 100 each.
      const CGFloat share = std::max<CGFloat>(0, (mainLength - margins) / static_cast<CGFloat>(n));
      for (auto& item : items) item.main = share;
      break;
    }
    case UIStackViewDistribution::equalSpacing:
      // The spacing is already in used, so this only adds to it: three views with spacing 10 and
      // room 60 end up 10 + 30 = 40 apart.
      if (n > 1 && room > 0) gap += room / static_cast<CGFloat>(n - 1);
      break;
  }
  // Has to wait until the distribution has settled the widths, because a view's height may depend
  // on its width.
  if (!vertical)
    for (auto& item : items) item.cross = crossFor(item, item.main);

  std::vector<Placed> placed;
  placed.reserve(n);
  CGFloat cursor = mainStart + slack;
  CGFloat crossExtent = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Item& item = items[i];
    cursor += item.marginBefore;
    CGFloat at = crossStart + item.crossBefore;
    // Negative when a fixed cross size exceeds the room: 140 in 100 gives -40, so a centred view
    // sticks out 20 on both sides.
    const CGFloat free = std::isfinite(item.crossRoom) ? item.crossRoom - item.cross : 0;
    if (alignment_ == UIStackViewAlignment::center)
      at += free / 2;
    else if (alignment_ == UIStackViewAlignment::trailing)
      at += free;
    const CGRect frame = vertical ? CGRectMake(at, cursor, item.cross, item.main)
                                  : CGRectMake(cursor, at, item.main, item.cross);
    placed.push_back({item.view, frame});
    crossExtent = std::max(crossExtent, item.crossBefore + item.cross + item.crossAfter);
    cursor += item.main + item.marginAfter + (i + 1 < n ? gap : 0);
  }
  // Slack is taken off so that centring does not count as content. Room given to flex or equal
  // spacing does count, as it is part of the line.
  if (length) {
    *length = cursor - mainStart - slack;
    // The cross side the views take; kept in the last place of the size by sizeThatFits.
    placed.push_back({nullptr, CGRectMake(0, 0, crossExtent, 0)});
  }
  return placed;
}

CGSize UIStackView::sizeThatFits(CGSize size) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // A kept size holds only for the same given size within the same layout generation.
  for (const auto& fit : fits_)
    if (fit.generation == layoutGeneration() && fit.given == size) return fit.result;
  const bool vertical = axis_ == UILayoutConstraintAxis::vertical;
  CGFloat length = 0;
  const auto placed = place(size, &length);
  // The extra entry is there even for an empty stack, so back() is valid; its width holds the
  // cross extent on either axis.
  const CGFloat cross = placed.back().frame.size.width;
  const UIEdgeInsets in = insets();
  const CGSize result = vertical ? CGSize{cross + in.left + in.right, length + in.top + in.bottom}
                                 : CGSize{length + in.left + in.right, cross + in.top + in.bottom};
  // The two places are overwritten in turn, so the two latest measurements survive.
  fits_[nextFit_] = {size, result, layoutGeneration()};
  nextFit_ = (nextFit_ + 1) % 2;
  return result;
}

void UIStackView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect area = bounds();
  // Passing null leaves out the extra entry, whose view is null. Frames are computed from (0, 0),
  // then moved by the bounds origin, because subviews are positioned in the bounds' coordinates.
  for (const auto& [view, frame] : place(area.size, nullptr))
    view->setFrame(CGRectOffset(frame, area.origin.x, area.origin.y));
}
