#pragma once
// A vertical stack for the script's screen: its subviews from the top, the full width inside its
// padding, each as tall as it needs (images at the size they were given), with spacing between.

#include <memory>
#include <optional>
#include <vector>

#include "UIKit/UIView.h"

namespace orvanta {

class ScriptStackView : public UIView {
 public:
  ScriptStackView(CGFloat padding, CGFloat spacing);

  // `size`: a fixed size, centred; without one, the full width and the height the view asks for.
  void addItem(std::shared_ptr<UIView> view, std::optional<CGSize> size);

  // The width given, and the height of the stacked items.
  CGSize sizeThatFits(CGSize size) const override;
  void layoutSubviews() override;

 private:
  struct Item {
    std::shared_ptr<UIView> view;
    std::optional<CGSize> size;
  };
  // The item's frame size in a stack `width` wide.
  CGSize itemSize(const Item& item, CGFloat width) const;

  CGFloat padding_;
  CGFloat spacing_;
  std::vector<Item> items_;
};

}  // namespace orvanta
