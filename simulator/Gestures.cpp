#include "simulator/Gestures.h"

#include <stdexcept>

#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

namespace orvanta {

void tapView(UIView&) {}

ScrollOutcome panView(const std::vector<std::shared_ptr<UIView>>&, CGPoint) {
  return ScrollOutcome::notAScrollView;
}

ScrollOutcome pinchView(const std::vector<std::shared_ptr<UIView>>&, CGFloat,
                        std::optional<CGPoint>) {
  return ScrollOutcome::notAScrollView;
}

bool swipeDownSheet(UIViewController&) {
  return false;
}

void writeScreenshot(const std::filesystem::path&) {
  throw std::runtime_error("screenshots are not drawn in this build");
}

}  // namespace orvanta
