#pragma once
// Drawing a tree of views into a context, for screenshots and drawViewHierarchyInRect.

#include "CoreGraphics/CGContext.h"

class UIView;

namespace orvanta::uikit {

// Draws the view, placed by its frame in the context's current coordinates (its superview's),
// with its subviews. Main thread.
void drawViewTree(UIView& view, CGContextRef context);

}  // namespace orvanta::uikit
