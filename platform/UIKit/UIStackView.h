#pragma once
// A view that lays out its arranged subviews in a line, along a vertical or horizontal axis, as the
// platform's stack view does: spacing between them, inside its layout margins when asked, hidden
// arranged views taking no room.
//
// The stand-in has no constraint system. What an app says on the platform with size constraints
// and content hugging, it says here per arranged view with an arrangement: a fixed width or
// height, a flex share of the room left on the main axis (views with flex 0 hug their content),
// and a margin around the view. Without a fixed size a view asks for its size with sizeThatFits.
//
// Distribution along the axis: fill (fixed and hugging views at their size, the room left shared
// by flex; without any flex it stays after the last view), fillEqually, equalSpacing (the room left
// goes between views, at least the spacing apart). Alignment across it: fill (the whole width of a
// vertical stack), leading, center, trailing (at the size the view asks for). A line of views
// longer than the stack runs past its end. A screenshot draws only the arranged views whose frames
// meet what can show; what an arranged view draws outside its frame is cut there.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "UIKit/UIEdgeInsets.h"
#include "UIKit/UIView.h"

enum class UILayoutConstraintAxis { horizontal, vertical };
enum class UIStackViewAlignment { fill, leading, center, trailing };
enum class UIStackViewDistribution { fill, fillEqually, equalSpacing };

struct UIStackViewArrangement {
  std::optional<CGFloat> width;
  std::optional<CGFloat> height;
  CGFloat flex = 0;
  UIEdgeInsets margin;
};

class UIStackView : public UIView {
 public:
  explicit UIStackView(CGRect frame = CGRectZero);
  static std::shared_ptr<UIStackView> initWithArrangedSubviews(
      std::vector<std::shared_ptr<UIView>> views);

  const std::vector<std::shared_ptr<UIView>>& arrangedSubviews() const;
  // Also adds the view as a subview. A view already arranged moves to the end.
  void addArrangedSubview(std::shared_ptr<UIView> view);
  // The view stays a subview, as on the platform.
  void removeArrangedSubview(const std::shared_ptr<UIView>& view);

  UILayoutConstraintAxis axis() const { return axis_; }
  void setAxis(UILayoutConstraintAxis axis);
  UIStackViewAlignment alignment() const { return alignment_; }
  void setAlignment(UIStackViewAlignment alignment);
  UIStackViewDistribution distribution() const { return distribution_; }
  void setDistribution(UIStackViewDistribution distribution);
  CGFloat spacing() const { return spacing_; }
  // Negative or non-finite values count as 0.
  void setSpacing(CGFloat spacing);
  UIEdgeInsets layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(UIEdgeInsets margins);
  // Where the views of a fill distribution sit when nothing flexes and room is left: leading (the
  // default) leaves it after the last view. The stand-in's word for where a stack that hugs its
  // views would be pinned inside a larger one on the platform; fill counts as leading.
  UIStackViewAlignment slackAlignment() const { return slackAlignment_; }
  void setSlackAlignment(UIStackViewAlignment alignment);
  // Whether the arranged views lie inside the layout margins (off by default, as on the platform).
  bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
  void setLayoutMarginsRelativeArrangement(bool relative);

  // For an arranged view; the default arrangement for one that has none.
  UIStackViewArrangement arrangement(const std::shared_ptr<UIView>& view) const;
  void setArrangement(const std::shared_ptr<UIView>& view, UIStackViewArrangement arrangement);

  // The size of the arranged views in a line, within the given size's cross side.
  CGSize sizeThatFits(CGSize size) const override;
  void layoutSubviews() override;

 private:
  struct Placed {
    UIView* view;
    CGRect frame;
  };
  // The frames of the visible arranged views in a stack of this size, and the main-axis length
  // they take.
  std::vector<Placed> place(CGSize size, CGFloat* length) const;
  UIEdgeInsets insets() const;

  std::vector<std::shared_ptr<UIView>> arranged_;
  std::map<const UIView*, UIStackViewArrangement> arrangements_;
  UILayoutConstraintAxis axis_ = UILayoutConstraintAxis::horizontal;
  UIStackViewAlignment alignment_ = UIStackViewAlignment::fill;
  UIStackViewDistribution distribution_ = UIStackViewDistribution::fill;
  CGFloat spacing_ = 0;
  UIEdgeInsets layoutMargins_{8, 8, 8, 8};
  bool marginsRelative_ = false;
  // The last sizes measured: nested stacks ask their views more than once a pass, which without
  // this grows with the power of the depth.
  struct Fit {
    CGSize given;
    CGSize result;
    unsigned long long generation = ~0ull;
  };
  mutable Fit fits_[2];
  mutable int nextFit_ = 0;
  UIStackViewAlignment slackAlignment_ = UIStackViewAlignment::leading;
};
