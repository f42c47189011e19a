#pragma once
// A scene of the application: the windows it shows and the one of them that is key. It holds
// its windows weakly, as the platform does: a window lives as long as its owner keeps it.

#include <memory>
#include <vector>

#include "UIKit/UIResponder.h"

class UIWindow;

class UIWindowScene : public UIResponder {
 public:
  UIWindowScene();

  // The scene's windows that still exist, in the order they joined it.
  std::vector<std::shared_ptr<UIWindow>> windows() const;
  std::shared_ptr<UIWindow> keyWindow() const;

 private:
  friend class UIWindow;
  void addWindow(const std::shared_ptr<UIWindow>& window);
  void removeWindow(const UIWindow* window);

  std::vector<std::weak_ptr<UIWindow>> windows_;
  std::weak_ptr<UIWindow> keyWindow_;
};
