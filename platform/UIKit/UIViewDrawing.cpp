#include "UIKit/UIViewDrawing.h"

#include <algorithm>
#include <unordered_set>

#include "CoreGraphics/CGPath.h"
#include "CoreGraphics/CairoLibrary.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIStackView.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace orvanta::uikit {

namespace {

// A sheet's top corners, and how much the screen behind a sheet is dimmed.
constexpr CGFloat sheetCornerRadius = 10;
constexpr CGFloat sheetDimming = 0.4;

CGPath roundedRect(CGRect rect, CGFloat radius) {
  CGPath path;
  path.addRoundedRect(rect, radius);
  return path;
}

// The views of sheets presented in the window, which are drawn with rounded top corners over a
// dimmed screen.
std::unordered_set<const UIView*> sheetViews(UIWindow& window) {
  std::unordered_set<const UIView*> sheets;
  auto root = window.rootViewController();
  if (!root) return sheets;
  // A controller presents at most one other, so the chain is a simple list. Automatic counts as a
  // sheet here, and viewIfLoaded keeps drawing from loading a view as a side effect.
  for (auto c = root->presentedViewController(); c; c = c->presentedViewController()) {
    switch (c->modalPresentationStyle()) {
      case UIModalPresentationStyle::automatic:
      case UIModalPresentationStyle::pageSheet:
      case UIModalPresentationStyle::formSheet:
        if (auto v = c->viewIfLoaded()) sheets.insert(v.get());
        break;
      default:
        break;
    }
  }
  return sheets;
}

// The stack's arranged views that meet the part of it that can show, found by halving: they lie
// in order along its axis. All of them when the stack holds other views or hidden ones, whose
// frames are not kept in that order. What an arranged view draws outside its frame is left out
// with it.
std::pair<std::size_t, std::size_t> visibleRange(const UIView& view, CGContextRef c) {
  const auto& children = view.subviews();
  const auto* stack = dynamic_cast<const UIStackView*>(&view);
  if (!stack || children.size() < 16 || stack->arrangedSubviews() != children)
    return {0, children.size()};
  for (const auto& child : children)
    if (child->isHidden() || !CGAffineTransformIsIdentity(child->transform()))
      return {0, children.size()};
  double x1, y1, x2, y2;
  drawing::cairo().clip_extents(c->cairo(), &x1, &y1, &x2, &y2);
  const bool vertical = stack->axis() == UILayoutConstraintAxis::vertical;
  const double low = vertical ? y1 : x1;
  const double high = vertical ? y2 : x2;
  auto start = [&](const std::shared_ptr<UIView>& v) {
    return vertical ? CGRectGetMinY(v->frame()) : CGRectGetMinX(v->frame());
  };
  auto end = [&](const std::shared_ptr<UIView>& v) {
    return vertical ? CGRectGetMaxY(v->frame()) : CGRectGetMaxX(v->frame());
  };
  const auto first = std::partition_point(children.begin(), children.end(),
                                          [&](const auto& v) { return end(v) < low; });
  const auto last =
      std::partition_point(first, children.end(), [&](const auto& v) { return start(v) <= high; });
  return {static_cast<std::size_t>(first - children.begin()),
          static_cast<std::size_t>(last - children.begin())};
}

void drawChildren(UIView& view, CGContextRef c) {
  const auto [first, last] = visibleRange(view, c);
  // Drawing code may not change the tree, but be safe.
  const std::vector<std::shared_ptr<UIView>> children(view.subviews().begin() + first,
                                                      view.subviews().begin() + last);
  auto* window = dynamic_cast<UIWindow*>(&view);
  const auto sheets = window ? sheetViews(*window) : std::unordered_set<const UIView*>{};
  for (const auto& child : children) {
    if (!sheets.count(child.get())) {
      drawViewTree(*child, c);
      continue;
    }
    if (child->isHidden()) continue;
    CGContextSetRGBFillColor(c, 0, 0, 0, sheetDimming);
    CGContextFillRect(c, view.bounds());
    CGContextSaveGState(c);
    const CGRect f = child->frame();
    // Only the top corners round: the rectangle reaches past the sheet's bottom edge.
    CGContextClipToPath(c, roundedRect(CGRectMake(f.origin.x, f.origin.y, f.size.width,
                                                  f.size.height + sheetCornerRadius),
                                       sheetCornerRadius));
    drawViewTree(*child, c);
    CGContextRestoreGState(c);
  }
  if (window)
    if (auto keyboard = window->keyboard()) drawViewTree(*keyboard, c);
}

}  // namespace

void drawViewTree(UIView& view, CGContextRef c) {
  if (!c || view.isHidden() || view.alpha() <= 0) return;
  cairo_t* cr = c->cairo();
  const CGRect bounds = view.bounds();
  const CGPoint center = view.center();
  const CGAffineTransform t = view.transform();
  const CALayer& layer = *view.layer();

  CGContextSaveGState(c);
  // Moving to the centre, transforming, then stepping back half the size makes the transform act
  // about the view's centre. With no transform, a 40 by 20 view centred at (100, 50) gets its
  // origin at (80, 40).
  CGContextTranslateCTM(c, center.x, center.y);
  if (!CGAffineTransformIsIdentity(t)) CGContextConcatCTM(c, t);
  CGContextTranslateCTM(c, -bounds.size.width / 2, -bounds.size.height / 2);
  // Only what the clip leaves can show; a view wholly outside it is skipped with its subtree
  // when it clips, which is what keeps scrolled-away content cheap.
  const CGRect local = CGRectMake(0, 0, bounds.size.width, bounds.size.height);
  const CGFloat radius = layer.cornerRadius();
  if (layer.masksToBounds()) {
    double x1, y1, x2, y2;
    // Cairo gives the clip in the current coordinates, which are already the view's own, so it
    // compares directly with 0 and the view's size. The early return has to balance the save
    // above.
    drawing::cairo().clip_extents(cr, &x1, &y1, &x2, &y2);
    if (x2 <= 0 || y2 <= 0 || x1 >= local.size.width || y1 >= local.size.height) {
      CGContextRestoreGState(c);
      return;
    }
  }
  // A translucent view is painted opaque into a group and blended once at the end, so overlapping
  // subviews do not show through each other. The push needs its pop below, so nothing in between
  // may return.
  const bool group = view.alpha() < 1;
  if (group) drawing::cairo().push_group(cr);

  if (auto background = view.backgroundColor(); background && background->alpha() > 0) {
    CGContextSetRGBFillColor(c, background->red(), background->green(), background->blue(),
                             background->alpha());
    if (radius > 0) {
      CGContextFillPathWith(c, roundedRect(local, radius));
    } else {
      CGContextFillRect(c, local);
    }
  }
  // This inner state holds the clip and the scroll offset for the content only; the border further
  // down is drawn without either.
  CGContextSaveGState(c);
  if (layer.masksToBounds()) {
    if (radius > 0) {
      CGContextClipToPath(c, roundedRect(local, radius));
    } else {
      CGContextClipToRect(c, local);
    }
  }
  // The bounds origin is the scroll position: with an origin of (0, 100), content at y = 100 lands
  // on the view's top edge.
  CGContextTranslateCTM(c, -bounds.origin.x, -bounds.origin.y);
  UIGraphicsPushContext(c);
  // Undoes whatever colour, clip or transform drawRect leaves behind, so the subviews do not
  // inherit it.
  CGContextSaveGState(c);
  view.drawRect(bounds);
  CGContextRestoreGState(c);
  UIGraphicsPopContext();
  drawChildren(view, c);
  CGContextRestoreGState(c);

  if (auto border = layer.borderColor(); border && layer.borderWidth() > 0) {
    const CGFloat w = layer.borderWidth();
    CGContextSetRGBStrokeColor(c, border->red(), border->green(), border->blue(), border->alpha());
    CGContextSetLineWidth(c, w);
    // A stroke is centred on its path, so the path moves in by half the width to keep the border
    // inside the view. With width 2 and radius 10 the path is inset by 1 with radius 9, and its
    // outer edge follows the radius of 10. An inset larger than the view gives a null rectangle,
    // which is not stroked.
    const CGRect inner = CGRectInset(local, w / 2, w / 2);
    if (!CGRectIsNull(inner))
      CGContextStrokePathWith(c, roundedRect(inner, std::max<CGFloat>(0, radius - w / 2)));
  }
  if (group) {
    drawing::cairo().pop_group_to_source(cr);
    drawing::cairo().paint_with_alpha(cr, view.alpha());
  }
  CGContextRestoreGState(c);
}

}  // namespace orvanta::uikit
