#pragma once
// What the person at the device sees: the top screen and the views on it, found as a person finds
// them, by the text they show. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "simulator/Flow.h"

class UIButton;
class UIScrollView;
class UITextField;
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

// The visible views of the front-most screen whose accessibility label or identifier, title or
// text (a text field's, unless secure) is `text`, front-most first. Visible: inside the visible
// part of every scroll view above it, and not under the keyboard.
std::vector<std::shared_ptr<UIView>> visibleViewsShowing(const std::string& text);

// The visible views of the front-most screen that the selector finds (by text, as a whole-text
// regular expression too, by accessibility identifier, and by whether they take touches), from
// the top of the screen down, then from the left. A selector by point is not for this.
std::vector<std::shared_ptr<UIView>> visibleViewsMatching(const FlowSelector& selector);

// What a person reads on the view: a label's text, a button's title, a text field's text (not a
// secure one's), else its accessibility label.
std::string textShownBy(const UIView& view);

// The front-most visible view of the front-most screen at a point of the screen, in points.
std::shared_ptr<UIView> visibleViewAt(CGPoint point);

// A text a person can read on the front-most screen, and what shows it: "button", "label" or,
// for any other view, "accessibility label".
struct VisibleText {
  std::string text;
  const char* kind;
};
// The texts on the front-most screen in reading order (top to bottom, then left to right), each
// once, at most `limit` of them.
std::vector<VisibleText> visibleTexts(std::size_t limit);
// Whether the whole view is in the visible part of the screen (inside its scroll views, above
// the keyboard).
bool isFullyVisible(const std::shared_ptr<UIView>& view);

// The front-most visible scroll view of the front-most screen, or null.
std::shared_ptr<UIScrollView> frontMostScrollView();

// The text field that has the keyboard up, or null.
std::shared_ptr<UITextField> focusedTextField();

// The back button of the navigation bar in front, when one shows.
std::shared_ptr<UIButton> backButton();

// The title a navigation bar shows for the screen: its item's, else its own.
std::string screenTitle(UIViewController& controller);

// Whether a tap on the view would reach it: the control it belongs to (itself or the nearest
// control above it) is enabled, and nothing on the way to the window refuses touches.
bool acceptsTouches(const UIView& view);

}  // namespace orvanta
