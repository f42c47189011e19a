#include "simulator/ScreenQuery.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "UIKit/UIApplication.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace orvanta {

namespace {

std::shared_ptr<UIViewController> rootController() {
  auto window = UIApplication::sharedApplication()->keyWindow();
  return window ? window->rootViewController() : nullptr;
}

// The texts a person could find the view by.
std::vector<std::string> textsOf(const UIView& view) {
  (void)view;
  return {};
}

bool isShown(const UIView& view) {
  for (const UIView* v = &view; v; v = v->superview().get())
    if (v->isHidden()) return false;
  return true;
}

// Front to back: later subviews lie in front of earlier ones, and a view's subviews in front of
// the view itself.
void collect(const std::shared_ptr<UIView>& view, const std::string& text,
             std::vector<std::shared_ptr<UIView>>& found) {
  if (view->isHidden()) return;
  const auto& subviews = view->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) collect(*it, text, found);
  for (const auto& t : textsOf(*view))
    if (t == text) {
      found.push_back(view);
      break;
    }
}

}  // namespace

std::shared_ptr<UIViewController> frontMostPresentedController() {
  auto controller = rootController();
  while (controller && controller->presentedViewController())
    controller = controller->presentedViewController();
  return controller;
}

std::shared_ptr<UIViewController> topScreen() {
  return frontMostPresentedController();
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
  auto view = screen ? screen->viewIfLoaded() : nullptr;
  if (view && isShown(*view)) collect(view, text, found);
  return found;
}

bool acceptsTouches(const UIView& view) {
  (void)view;
  return true;
}

}  // namespace orvanta
