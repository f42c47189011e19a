/*
 * Answers what is on the screen now by walking the live UIKit tree anew at each call; no result is
 * kept between calls. Most queries start at the front-most presented controller and take its view
 * only if already loaded, so asking never builds a screen. Recursive collectors then prune hidden
 * or nearly transparent branches, test each remaining view and measure it through visiblePart, in
 * window coordinates. Lists for finding a view by shown text stay front to back, while selector
 * matches and text listings are sorted into reading order. The views returned can move or vanish
 * once the app runs on, so a caller should query again rather than hold them.
 */
#include "simulator/ScreenQuery.h"

#include <cxxabi.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <typeinfo>

#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIControl.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace orvanta {

namespace {

std::shared_ptr<UIViewController> rootController() {
  auto window = UIApplication::sharedApplication()->keyWindow();
  return window ? window->rootViewController() : nullptr;
}

// Below this a view is as good as transparent, as the platform's hit testing takes it.
constexpr CGFloat kVisibleAlpha = 0.01;

// Whether the view matches by what a person could find it by, or by its identifier.
bool shows(const UIView& view, const std::string& text) {
  // Label and identifier count for every kind of view, so a secure field can still be found by
  // those, though never by what was typed into it.
  if (view.accessibilityLabel() == text || view.accessibilityIdentifier() == text) return true;
  if (const auto* field = dynamic_cast<const UITextField*>(&view))
    return !field->isSecureTextEntry() && !field->text().empty() && field->text() == text;
  if (const auto* button = dynamic_cast<const UIButton*>(&view))
    return button->currentTitle() == text;
  if (const auto* label = dynamic_cast<const UILabel*>(&view)) return label->text() == text;
  return false;
}

// The part of the view a person sees: on the screen, above the keyboard and inside every
// clipping view above it (a scroll view's visible part). Null when the view is hidden or
// transparent on the way.
CGRect visiblePart(const std::shared_ptr<UIView>& view) {
  // A view outside any window has no place on the screen, and the conversions below, which target
  // the window, would mean nothing for it.
  auto window = view->window();
  if (!window) return CGRectNull;
  CGRect area = view->convertRect(view->bounds(), nullptr);
  // The walk starts at the view itself so that its own hidden flag and alpha count, but its own
  // clipping is left out: cutting a view to its own bounds changes nothing.
  for (std::shared_ptr<UIView> v = view; v; v = v->superview()) {
    // Alpha is judged level by level, not multiplied: a view at 0.05 inside a parent at 0.05 still
    // counts as visible.
    if (v->isHidden() || v->alpha() < kVisibleAlpha) return CGRectNull;
    if (v != view && v->clipsToBounds())
      area = CGRectIntersection(area, v->convertRect(v->bounds(), nullptr));
  }
  CGRect screen = window->bounds();
  // The keyboard covers the bottom, so the screen ends at its top edge: with a screen 800 high and
  // a keyboard starting at y 500, only the upper 500 remain. The floor of 0 keeps the height from
  // going negative.
  if (auto keyboard = window->keyboard())
    screen.size.height = std::max<CGFloat>(0, keyboard->frame().origin.y - screen.origin.y);
  return CGRectIntersection(area, screen);
}

// A view scrolled out or covered by the keyboard, or one with no size, fails here; a partly
// visible one passes. isFullyVisible is the stricter test.
bool isVisible(const std::shared_ptr<UIView>& view) {
  const CGRect area = visiblePart(view);
  return !CGRectIsNull(area) && !CGRectIsEmpty(area);
}

// Subviews are visited last to first and before their parent, so a scroll view nested in another
// comes ahead of it and the first entry is the front-most.
void collectScrollViews(const std::shared_ptr<UIView>& view,
                        std::vector<std::shared_ptr<UIScrollView>>& found) {
  if (view->isHidden() || view->alpha() < kVisibleAlpha) return;
  const auto& subviews = view->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) collectScrollViews(*it, found);
  if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(view); scroll && isVisible(view))
    found.push_back(std::move(scroll));
}

// Front to back: later subviews lie in front of earlier ones, and a view's subviews in front of
// the view itself.
void collect(const std::shared_ptr<UIView>& view, const std::string& text,
             std::vector<std::shared_ptr<UIView>>& found) {
  if (view->isHidden() || view->alpha() < kVisibleAlpha) return;
  const auto& subviews = view->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) collect(*it, text, found);
  if (shows(*view, text) && isVisible(view)) found.push_back(view);
}

// A selector's text: equal to what a view shows, or a regular expression matching all of it.
class TextPattern {
 public:
  explicit TextPattern(const std::string& text) : text_(text) {
    // Empty text leaves no pattern, and matches() then accepts nothing. collectMatching therefore
    // asks the pattern only when the selector has text.
    if (text.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(text), 0, where, status));
    // Text that is no regular expression ("(1") is matched as it stands.
    if (U_FAILURE(status)) pattern_.reset();
  }
  bool matches(const std::string& shown) const {
    // A view with nothing to show is never a match, even for an expression such as ".*" that would
    // accept the empty string.
    if (shown.empty()) return false;
    // Plain equality comes first because text can be a valid expression that does not match
    // itself: "Total (2)" as an expression describes "Total 2", yet must find the view reading
    // "Total (2)".
    if (shown == text_) return true;
    if (!pattern_) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(
        pattern_->matcher(icu::UnicodeString::fromUTF8(shown), status));
    return U_SUCCESS(status) && matcher->matches(status) && U_SUCCESS(status);
  }

 private:
  std::string text_;
  std::unique_ptr<icu::RegexPattern> pattern_;
};

void collectMatching(const std::shared_ptr<UIView>& view, const FlowSelector& selector,
                     const TextPattern& pattern, std::vector<std::shared_ptr<UIView>>& found) {
  if (view->isHidden() || view->alpha() < kVisibleAlpha) return;
  const auto& subviews = view->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    collectMatching(*it, selector, pattern, found);
  // The subviews have been visited already, so a return from here on drops this view alone, not
  // its branch. Criteria the selector leaves unset are skipped; those it sets must all hold.
  if (!selector.id.empty() && view->accessibilityIdentifier() != selector.id) return;
  // Any one of the three texts is enough. A secure field's contents reach the pattern as an empty
  // string, which never matches.
  if (!selector.text.empty() && !pattern.matches(view->accessibilityLabel()) &&
      !pattern.matches(view->accessibilityIdentifier()) && !pattern.matches(textShownBy(*view)))
    return;
  if (selector.enabled && acceptsTouches(*view) != *selector.enabled) return;
  if (isVisible(view)) found.push_back(view);
}

// Depth first, front to back, so the deepest front-most view wins. Whether a view takes touches is
// not asked, so a plain label can be the result.
std::shared_ptr<UIView> viewAt(const std::shared_ptr<UIView>& view, CGPoint point) {
  if (view->isHidden() || view->alpha() < kVisibleAlpha) return nullptr;
  const CGRect area = view->convertRect(view->bounds(), nullptr);
  const bool inside = CGRectContainsPoint(area, point);
  // Subviews may stick out of a parent that does not clip, so a point outside the parent ends the
  // search only when the parent clips.
  if (!inside && view->clipsToBounds()) return nullptr;
  const auto& subviews = view->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    if (auto hit = viewAt(*it, point)) return hit;
  return inside ? view : nullptr;
}

// The origin is in window coordinates, which makes texts from different branches comparable when
// visibleTexts sorts them.
struct PlacedText {
  CGPoint origin;
  VisibleText text;
};

void collectTexts(const std::shared_ptr<UIView>& view, std::vector<PlacedText>& found) {
  if (view->isHidden() || view->alpha() < kVisibleAlpha) return;
  for (const auto& subview : view->subviews()) collectTexts(subview, found);
  VisibleText text{"", nullptr};
  if (const auto* button = dynamic_cast<const UIButton*>(view.get())) {
    text = {button->currentTitle(), "button"};
  } else if (const auto* label = dynamic_cast<const UILabel*>(view.get())) {
    text = {label->text(), "label"};
  }
  // A button with only an icon, or a label without text, is listed by its accessibility label
  // instead, and so is a text field, whose typed text is not read here.
  if (text.text.empty() && !view->accessibilityLabel().empty())
    text = {view->accessibilityLabel(), "accessibility label"};
  if (text.text.empty() || !isVisible(view)) return;
  found.push_back({view->convertRect(view->bounds(), nullptr).origin, std::move(text)});
}

}  // namespace

std::vector<std::shared_ptr<UIView>> visibleViewsMatching(const FlowSelector& selector) {
  std::vector<std::shared_ptr<UIView>> found;
  auto screen = frontMostPresentedController();
  const TextPattern pattern(selector.text);
  if (auto view = screen ? screen->viewIfLoaded() : nullptr)
    collectMatching(view, selector, pattern, found);
  // Reading order, as a person counts rows: the front-most of views at the same place first.
  std::vector<std::pair<CGPoint, std::shared_ptr<UIView>>> placed;
  // std::move is only a cast at this point; the pointer is emptied inside emplace_back, after the
  // origin has been computed from it.
  for (auto& view : found)
    placed.emplace_back(view->convertRect(view->bounds(), nullptr).origin, std::move(view));
  // Rows are told apart by exact y: a view at (200, 99.5) comes before one at (10, 100). Stability
  // keeps the front-to-back order for equal origins.
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
    if (a.first.y != b.first.y) return a.first.y < b.first.y;
    return a.first.x < b.first.x;
  });
  found.clear();
  for (auto& [origin, view] : placed) found.push_back(std::move(view));
  return found;
}

// A field, button or label answers with its own text even when that is empty; only other views
// fall back to the accessibility label, which collectMatching tests separately.
std::string textShownBy(const UIView& view) {
  if (const auto* field = dynamic_cast<const UITextField*>(&view))
    return field->isSecureTextEntry() ? std::string() : field->text();
  if (const auto* button = dynamic_cast<const UIButton*>(&view)) return button->currentTitle();
  if (const auto* label = dynamic_cast<const UILabel*>(&view)) return label->text();
  return view.accessibilityLabel();
}

std::shared_ptr<UIView> visibleViewAt(CGPoint point) {
  auto screen = frontMostPresentedController();
  auto view = screen ? screen->viewIfLoaded() : nullptr;
  return view ? viewAt(view, point) : nullptr;
}

std::vector<VisibleText> visibleTexts(std::size_t limit) {
  std::vector<PlacedText> placed;
  auto screen = frontMostPresentedController();
  if (auto view = screen ? screen->viewIfLoaded() : nullptr) collectTexts(view, placed);
  std::stable_sort(placed.begin(), placed.end(), [](const PlacedText& a, const PlacedText& b) {
    return a.origin.y != b.origin.y ? a.origin.y < b.origin.y : a.origin.x < b.origin.x;
  });
  std::vector<VisibleText> texts;
  std::set<std::string> seen;
  for (auto& p : placed) {
    // Only distinct texts count towards the limit: "OK", "OK", "Cancel" with a limit of 2 gives
    // "OK" and "Cancel".
    if (texts.size() == limit) break;
    if (seen.insert(p.text.text).second) texts.push_back(std::move(p.text));
  }
  return texts;
}

std::shared_ptr<UIViewController> frontMostPresentedController() {
  auto controller = rootController();
  while (controller && controller->presentedViewController())
    controller = controller->presentedViewController();
  return controller;
}

std::shared_ptr<UIViewController> topScreen() {
  auto screen = frontMostPresentedController();
  // Containers can nest, such as a tab bar holding a navigation controller, so this descends until
  // a controller has no inner one. An empty container is returned itself, and a null screen falls
  // through both casts and comes back null.
  for (;;) {
    std::shared_ptr<UIViewController> inner;
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(screen))
      inner = navigation->visibleViewController();
    else if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(screen))
      inner = tabs->selectedViewController();
    if (!inner || inner == screen) return screen;
    screen = std::move(inner);
  }
}

bool transitionInProgress() {
  for (auto c = rootController(); c; c = c->presentedViewController())
    if (c->isBeingPresented() || c->isBeingDismissed()) return true;
  return false;
}

std::string className(const UIViewController& controller) {
  // typeid on a reference to a polymorphic object gives its dynamic type, so a subclass reports
  // its own name. The demangled buffer is malloc'ed, hence the free below; if demangling fails,
  // the mangled name is used.
  const char* mangled = typeid(controller).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  if (const auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
  return name;
}

// Exact text only, and in the collector's front-to-back order, unlike visibleViewsMatching, which
// takes expressions and sorts by position.
std::vector<std::shared_ptr<UIView>> visibleViewsShowing(const std::string& text) {
  std::vector<std::shared_ptr<UIView>> found;
  auto screen = frontMostPresentedController();
  if (auto view = screen ? screen->viewIfLoaded() : nullptr) collect(view, text, found);
  return found;
}

bool isFullyVisible(const std::shared_ptr<UIView>& view) {
  const CGRect area = visiblePart(view);
  // A null rectangle has zero size, so without this check a hidden view of almost no size would
  // pass the comparison below.
  if (CGRectIsNull(area)) return false;
  const CGRect whole = view->convertRect(view->bounds(), nullptr);
  // Within a hair: frames from fractional layouts round differently through the conversions.
  return area.size.width >= whole.size.width - 0.5 && area.size.height >= whole.size.height - 0.5;
}

std::shared_ptr<UIScrollView> frontMostScrollView() {
  std::vector<std::shared_ptr<UIScrollView>> found;
  auto screen = frontMostPresentedController();
  if (auto view = screen ? screen->viewIfLoaded() : nullptr) collectScrollViews(view, found);
  return found.empty() ? nullptr : found.front();
}

std::shared_ptr<UITextField> focusedTextField() {
  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window) return nullptr;
  // The keyboard shows exactly while a text field is the first responder; find which.
  if (!window->keyboard()) return nullptr;
  // The search covers the whole window, not just the front-most screen. Visiting order does not
  // matter, since a window has one first responder at most.
  std::vector<std::shared_ptr<UIView>> stack{window};
  while (!stack.empty()) {
    auto view = std::move(stack.back());
    stack.pop_back();
    if (auto field = std::dynamic_pointer_cast<UITextField>(view);
        field && field->isFirstResponder())
      return field;
    for (const auto& child : view->subviews()) stack.push_back(child);
  }
  return nullptr;
}

std::shared_ptr<UIButton> backButton() {
  auto screen = frontMostPresentedController();
  auto navigation = std::dynamic_pointer_cast<UINavigationController>(screen);
  // With fewer than two controllers on the stack there is nothing to go back to.
  if (!navigation || navigation->viewControllers().size() < 2 ||
      navigation->isNavigationBarHidden())
    return nullptr;
  auto button = navigation->navigationBar()->leftButton();
  // The left place may hold an item of the app's own; only a button labelled "Back" counts.
  return button && button->accessibilityLabel() == "Back" ? button : nullptr;
}

std::string screenTitle(UIViewController& controller) {
  auto item = controller.navigationItem();
  return item && !item->title().empty() ? item->title() : controller.title();
}

bool acceptsTouches(const UIView& view) {
  const UIView* control = nullptr;
  for (const UIView* v = &view; v && !control; v = v->superview().get())
    if (dynamic_cast<const UIControl*>(v)) control = v;
  // A disabled control refuses the tap whatever its ancestors allow.
  if (control && !static_cast<const UIControl*>(control)->isEnabled()) return false;
  // A view that takes no touches itself (a label) lets them through to what holds it.
  for (const UIView* v = control ? control : view.superview().get(); v; v = v->superview().get())
    if (!v->isUserInteractionEnabled()) return false;
  return true;
}

}  // namespace orvanta
