#include "simulator/ScreenQuery.h"

#include <cxxabi.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIControl.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBarController.h"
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

// Whether the view matches by what a person could find it by.
bool shows(const UIView& view, const std::string& text) {
  if (view.accessibilityLabel() == text) return true;
  if (const auto* button = dynamic_cast<const UIButton*>(&view))
    return button->currentTitle() == text;
  if (const auto* label = dynamic_cast<const UILabel*>(&view)) return label->text() == text;
  return false;
}

// Shown, not transparent, and with some of it on the screen and inside every clipping view
// above it.
bool isVisible(const std::shared_ptr<UIView>& view) {
  auto window = view->window();
  if (!window) return false;
  CGRect area = view->convertRect(view->bounds(), nullptr);
  for (std::shared_ptr<UIView> v = view; v; v = v->superview()) {
    if (v->isHidden() || v->alpha() < kVisibleAlpha) return false;
    if (v != view && v->clipsToBounds())
      area = CGRectIntersection(area, v->convertRect(v->bounds(), nullptr));
  }
  area = CGRectIntersection(area, window->bounds());
  return !CGRectIsNull(area) && !CGRectIsEmpty(area);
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
    if (text.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(text), 0, where, status));
    // Text that is no regular expression ("(1") is matched as it stands.
    if (U_FAILURE(status)) pattern_.reset();
  }
  bool matches(const std::string& shown) const {
    if (shown.empty()) return false;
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
  if (!selector.id.empty() && view->accessibilityIdentifier() != selector.id) return;
  if (!selector.text.empty()) {
    std::string shown;
    if (const auto* button = dynamic_cast<const UIButton*>(view.get()))
      shown = button->currentTitle();
    else if (const auto* label = dynamic_cast<const UILabel*>(view.get()))
      shown = label->text();
    if (!pattern.matches(view->accessibilityLabel()) && !pattern.matches(shown)) return;
  }
  if (selector.enabled && acceptsTouches(*view) != *selector.enabled) return;
  if (isVisible(view)) found.push_back(view);
}

std::shared_ptr<UIView> viewAt(const std::shared_ptr<UIView>& view, CGPoint point) {
  if (view->isHidden() || view->alpha() < kVisibleAlpha) return nullptr;
  const CGRect area = view->convertRect(view->bounds(), nullptr);
  const bool inside = CGRectContainsPoint(area, point);
  if (!inside && view->clipsToBounds()) return nullptr;
  const auto& subviews = view->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    if (auto hit = viewAt(*it, point)) return hit;
  return inside ? view : nullptr;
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
  for (auto& view : found)
    placed.emplace_back(view->convertRect(view->bounds(), nullptr).origin, std::move(view));
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
    if (a.first.y != b.first.y) return a.first.y < b.first.y;
    return a.first.x < b.first.x;
  });
  found.clear();
  for (auto& [origin, view] : placed) found.push_back(std::move(view));
  return found;
}

std::string textShownBy(const UIView& view) {
  if (const auto* button = dynamic_cast<const UIButton*>(&view)) return button->currentTitle();
  if (const auto* label = dynamic_cast<const UILabel*>(&view)) return label->text();
  return view.accessibilityLabel();
}

std::shared_ptr<UIView> visibleViewAt(CGPoint point) {
  auto screen = frontMostPresentedController();
  auto view = screen ? screen->viewIfLoaded() : nullptr;
  return view ? viewAt(view, point) : nullptr;
}

std::shared_ptr<UIViewController> frontMostPresentedController() {
  auto controller = rootController();
  while (controller && controller->presentedViewController())
    controller = controller->presentedViewController();
  return controller;
}

std::shared_ptr<UIViewController> topScreen() {
  auto screen = frontMostPresentedController();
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
  const char* mangled = typeid(controller).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  if (const auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
  return name;
}

std::vector<std::shared_ptr<UIView>> visibleViewsShowing(const std::string& text) {
  std::vector<std::shared_ptr<UIView>> found;
  auto screen = frontMostPresentedController();
  if (auto view = screen ? screen->viewIfLoaded() : nullptr) collect(view, text, found);
  return found;
}

bool acceptsTouches(const UIView& view) {
  const UIView* control = nullptr;
  for (const UIView* v = &view; v && !control; v = v->superview().get())
    if (dynamic_cast<const UIControl*>(v)) control = v;
  if (control && !static_cast<const UIControl*>(control)->isEnabled()) return false;
  // A view that takes no touches itself (a label) lets them through to what holds it.
  for (const UIView* v = control ? control : view.superview().get(); v; v = v->superview().get())
    if (!v->isUserInteractionEnabled()) return false;
  return true;
}

}  // namespace orvanta
