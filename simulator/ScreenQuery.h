#pragma once
// What the person at the device sees: the top screen and the views on it, found as a person finds
// them, by the text they show. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "simulator/Flow.h"

class UIView;
class UIViewController;

namespace orvanta {

// The key window's root view controller followed through presented controllers: the screen in
// front, whose view (with any bars of its own) takes the touches. Null without a key window.
std::shared_ptr<UIViewController> frontMostPresentedController();

// The front-most presented controller, followed into container controllers: a navigation
// controller's visible view controller, a tab bar controller's selected one.
std::shared_ptr<UIViewController> topScreen();

// Whether anything from the key window's root up is being presented or dismissed.
bool transitionInProgress();

// The controller's C++ class name without its namespace: "AvatarCropViewController".
std::string className(const UIViewController& controller);

// The visible views of the front-most screen whose accessibility label, title or text is `text`,
// front-most first.
std::vector<std::shared_ptr<UIView>> visibleViewsShowing(const std::string& text);

// The visible views of the front-most screen that the selector finds (by text, as a whole-text
// regular expression too, by accessibility identifier, and by whether they take touches), from
// the top of the screen down, then from the left. A selector by point is not for this.
std::vector<std::shared_ptr<UIView>> visibleViewsMatching(const FlowSelector& selector);

// What a person reads on the view: a label's text, a button's title, else its accessibility label.
std::string textShownBy(const UIView& view);

// The front-most visible view of the front-most screen at a point of the screen, in points.
std::shared_ptr<UIView> visibleViewAt(CGPoint point);

// Whether a tap on the view would reach it: the control it belongs to (itself or the nearest
// control above it) is enabled, and nothing on the way to the window refuses touches.
bool acceptsTouches(const UIView& view);

}  // namespace orvanta
