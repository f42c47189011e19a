#include "simulator/Gestures.h"

#include "UIKit/UIControl.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIScreenshot.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

namespace orvanta {

namespace {

// A gesture on a view inside a scroll view moves the scroll view, as on the device.
std::shared_ptr<UIScrollView> scrollViewHolding(const std::vector<std::shared_ptr<UIView>>& views) {
  if (views.empty()) return nullptr;
  for (std::shared_ptr<UIView> v = views.front(); v; v = v->superview())
    if (auto scrollView = std::dynamic_pointer_cast<UIScrollView>(v)) return scrollView;
  return nullptr;
}

bool isSheet(UIModalPresentationStyle style) {
  return style == UIModalPresentationStyle::automatic ||
         style == UIModalPresentationStyle::pageSheet ||
         style == UIModalPresentationStyle::formSheet;
}

}  // namespace

void tapView(const std::shared_ptr<UIView>& view) {
  for (std::shared_ptr<UIView> v = view; v; v = v->superview())
    if (auto control = std::dynamic_pointer_cast<UIControl>(v)) {
      control->userTap();
      return;
    }
}

ScrollOutcome panView(const std::vector<std::shared_ptr<UIView>>& candidates, CGPoint translation) {
  auto scrollView = scrollViewHolding(candidates);
  if (!scrollView) return ScrollOutcome::notAScrollView;
  scrollView->userPan(translation);
  return ScrollOutcome::handled;
}

ScrollOutcome pinchView(const std::vector<std::shared_ptr<UIView>>& candidates, CGFloat scale,
                        std::optional<CGPoint> location) {
  auto scrollView = scrollViewHolding(candidates);
  if (!scrollView) return ScrollOutcome::notAScrollView;
  const CGRect bounds = scrollView->bounds();
  scrollView->userPinch(scale,
                        location.value_or(CGPoint{CGRectGetMidX(bounds), CGRectGetMidY(bounds)}));
  return ScrollOutcome::handled;
}

bool swipeDownSheet(UIViewController& screen) {
  auto presentation = screen.presentationController();
  if (!presentation || !isSheet(presentation->presentationStyle())) return false;
  // A sheet that refuses (modal in presentation, or its delegate says no) stays, as on the
  // device; the flow's next step sees it still there.
  presentation->userSwipeDown();
  return true;
}

void writeScreenshot(const std::filesystem::path& file) {
  UIScreenshotWritePNG(file);
}

}  // namespace orvanta
