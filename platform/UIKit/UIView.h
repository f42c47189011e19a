#pragma once
// A rectangle of the screen in a tree of views. Geometry follows the platform: frame in the
// superview's coordinates, bounds in the view's own (a bounds origin shifts the content, as a
// scroll view does), center the frame's middle. Transforms are not modelled.

#include <memory>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "UIKit/UIEdgeInsets.h"
#include "UIKit/UIResponder.h"

class UIViewController;
class UIWindow;

class UIView : public UIResponder {
 public:
  explicit UIView(CGRect frame = CGRectZero);
  static std::shared_ptr<UIView> initWithFrame(CGRect frame);

  CGRect frame() const;
  // Negative sizes are standardized; a null rectangle is ignored.
  void setFrame(CGRect frame);
  CGRect bounds() const;
  // Keeps the center; a new size asks for layout. A null rectangle is ignored.
  void setBounds(CGRect bounds);
  CGPoint center() const;
  void setCenter(CGPoint center);

  std::shared_ptr<UIView> superview() const;
  // Back to front.
  const std::vector<std::shared_ptr<UIView>>& subviews() const;
  // Puts the view in front of the other subviews, taking it from its previous superview.
  // Adding the view to itself or to one of its descendants throws std::invalid_argument, as a
  // cycle in the tree cannot be represented. A null view is ignored.
  void addSubview(std::shared_ptr<UIView> view);
  // As addSubview, at the given position from the back; an index past the end appends.
  void insertSubview(std::shared_ptr<UIView> view, size_t index);
  void removeFromSuperview();
  // True when the view is the given one or lies below it.
  bool isDescendantOfView(const std::shared_ptr<UIView>& view) const;

  // The window at the root of this view's tree (the view itself when it is a window), or null.
  std::shared_ptr<UIWindow> window() const;

  bool isHidden() const;
  void setHidden(bool hidden);

  // The parts of the view that the screen's bars and corners cover, from the device profile and
  // where the view lies on the screen. Zero for a view that is in no window.
  UIEdgeInsets safeAreaInsets() const;

  // Layout is requested with setNeedsLayout and carried out on a later main-queue turn for views
  // in a window, or at once by layoutIfNeeded. A pass calls layoutSubviews on each view that
  // asked, then the controller's viewDidLayoutSubviews when the view is a controller's view.
  void setNeedsLayout();
  void layoutIfNeeded();
  virtual void layoutSubviews();

  // Resigns the first responder when it is this view or lies below it; with force, whether or
  // not it agrees. True when no first responder remains below this view.
  bool endEditing(bool force);

  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isFirstResponder() const override;

 private:
  friend class UIViewController;
  friend class UIWindow;

  bool needsLayout() const { return needsLayout_; }
  void layoutSubtreeIfNeeded();
  // Where the view's bounds lie on the screen; only meaningful in a window.
  CGRect rectOnScreen() const;
  void attach(std::shared_ptr<UIView> view, size_t index);

  CGRect frame_;
  CGPoint boundsOrigin_;
  std::weak_ptr<UIView> superview_;
  std::vector<std::shared_ptr<UIView>> subviews_;
  std::weak_ptr<UIViewController> viewDelegate_;  // the controller whose view this is
  bool hidden_ = false;
  bool needsLayout_ = true;
};
