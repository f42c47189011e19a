/*
 * Records which windows belong to a scene and which one is key, all through weak pointers.
 * UIWindow makes the changes as it joins, leaves or becomes key; expired entries are passed over
 * on reading and erased when a window joins or leaves.
 */
#include "UIKit/UIWindowScene.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIWindow.h"

UIWindowScene::UIWindowScene() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
}

std::vector<std::shared_ptr<UIWindow>> UIWindowScene::windows() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  std::vector<std::shared_ptr<UIWindow>> live;
  for (const auto& weak : windows_)
    if (auto window = weak.lock()) live.push_back(std::move(window));
  return live;
}

std::shared_ptr<UIWindow> UIWindowScene::keyWindow() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return keyWindow_.lock();
}

void UIWindowScene::addWindow(const std::shared_ptr<UIWindow>& window) {
  std::erase_if(windows_, [](const std::weak_ptr<UIWindow>& weak) { return weak.expired(); });
  // No check for duplicates: UIWindow::setWindowScene returns early when the scene is unchanged.
  windows_.push_back(window);
}

void UIWindowScene::removeWindow(const UIWindow* window) {
  std::erase_if(windows_, [window](const std::weak_ptr<UIWindow>& weak) {
    auto live = weak.lock();
    return !live || live.get() == window;
  });
  // No other window becomes key in its place.
  if (keyWindow_.lock().get() == window) keyWindow_.reset();
}
