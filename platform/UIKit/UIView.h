#pragma once
// A rectangle of the screen in a tree of views. Geometry follows the platform: frame in the
// superview's coordinates, bounds in the view's own (a bounds origin shifts the content, as a
// scroll view does), center the frame's middle. A transform applies about the center; the frame
// is then the box around the transformed bounds.
//
// A view is drawn only when a screenshot or an image renderer asks (see UIScreenshot.h): its
// layer's background with its corner radius, then drawRect, then its subviews back to front, the
// whole at its alpha, cut to its bounds (and corners) when it clips. Hidden views and views with
// alpha 0 draw nothing; a clipping view outside what can show is skipped with its subtree, and so
// are a stack view's arranged views (UIStackView.h) outside it, which keeps long lists cheap.

#include <memory>
#include <string>
#include <vector>

#include "CoreGraphics/CGAffineTransform.h"
#include "CoreGraphics/CGGeometry.h"
#include "UIKit/UIEdgeInsets.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIViewContentMode.h"

class CALayer;
class UIColor;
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
  CGAffineTransform transform() const;
  // A transform that cannot be inverted or is not finite is ignored.
  void setTransform(CGAffineTransform transform);

  // A point or rectangle in this view's coordinates in those of another view of the same
  // window; a null view means the window's. Views of different windows are converted through
  // the screen.
  CGPoint convertPoint(CGPoint point, const std::shared_ptr<UIView>& toView) const;
  CGRect convertRect(CGRect rect, const std::shared_ptr<UIView>& toView) const;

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
  // Null is clear.
  std::shared_ptr<UIColor> backgroundColor() const;
  void setBackgroundColor(std::shared_ptr<UIColor> color);
  // Limited to 0...1; a value that is not a number is ignored.
  CGFloat alpha() const;
  void setAlpha(CGFloat alpha);
  // The layer's masksToBounds.
  bool clipsToBounds() const;
  void setClipsToBounds(bool clips);
  const std::shared_ptr<CALayer>& layer() const;
  // The colour of tinted content (a system button's title): this view's own, else the nearest
  // ancestor's, else the system blue.
  std::shared_ptr<UIColor> tintColor() const;
  void setTintColor(std::shared_ptr<UIColor> color);
  UIViewContentMode contentMode() const;
  void setContentMode(UIViewContentMode mode);

  // What assistive technology, and the simulated user, call the view. Empty means none.
  const std::string& accessibilityLabel() const;
  void setAccessibilityLabel(std::string label);
  // What tests and the simulated user find the view by, never shown or spoken. Empty means none.
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string identifier) {
    accessibilityIdentifier_ = std::move(identifier);
  }
  // A view that does not take touches passes none to its subviews either.
  bool isUserInteractionEnabled() const;
  void setUserInteractionEnabled(bool enabled);

  // The size the view would like within the given one. The base keeps its current size.
  virtual CGSize sizeThatFits(CGSize size) const;
  // Resizes the view to sizeThatFits its current size, keeping its origin.
  void sizeToFit();

  // Draws the view's own content in its bounds coordinates into the current context; called
  // only while a screenshot or image renderer draws the view. The base draws nothing.
  virtual void drawRect(CGRect rect);
  // Draws the view with its subviews, as the screen shows them, scaled into the rectangle of
  // the current context. False when there is no current context or nothing to draw in.
  bool drawViewHierarchyInRect(CGRect rect, bool afterScreenUpdates);

  // The parts of the view that the screen's bars and corners cover, from the device profile and
  // where the view lies on the screen. Zero for a view that is in no window.
  UIEdgeInsets safeAreaInsets() const;

  // Layout is requested with setNeedsLayout and carried out on a later main-queue turn for views
  // in a window, or at once by layoutIfNeeded. A pass calls layoutSubviews on each view that
  // asked, then the controller's viewDidLayoutSubviews when the view is a controller's view; it
  // visits only the branches that lead to such views.
  void setNeedsLayout();
  void layoutIfNeeded();
  // Counts the layout requests of this view and every view below it: a size measured from the
  // subtree holds while it stays the same.
  unsigned long long layoutGeneration() const { return layoutGeneration_; }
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
  // Between this view's bounds coordinates and its superview's (the screen's, for a root).
  CGPoint pointToSuperview(CGPoint point) const;
  CGPoint pointFromSuperview(CGPoint point) const;
  CGPoint pointToScreen(CGPoint point) const;
  CGPoint pointFromScreen(CGPoint point) const;

  CGPoint center_;
  CGSize boundsSize_;
  CGPoint boundsOrigin_;
  CGAffineTransform transform_ = CGAffineTransformIdentity;
  std::shared_ptr<UIColor> backgroundColor_;
  CGFloat alpha_ = 1;
  std::shared_ptr<CALayer> layer_;
  std::shared_ptr<UIColor> tintColor_;
  UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
  std::string accessibilityLabel_;
  std::string accessibilityIdentifier_;
  bool userInteractionEnabled_ = true;
  std::weak_ptr<UIView> superview_;
  std::vector<std::shared_ptr<UIView>> subviews_;
  std::weak_ptr<UIViewController> viewDelegate_;  // the controller whose view this is
  bool hidden_ = false;
  bool needsLayout_ = true;
  bool descendantNeedsLayout_ = false;  // some view below waits for layout
  unsigned long long layoutGeneration_ = 0;
};
