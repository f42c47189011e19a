#pragma once
// A button in a navigation bar. The bar draws it as a button that carries the item's title and
// accessibility label, so the person (and the simulated user) can tap it by either.

#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSObject.h"

class UIBarButtonItem : public NSObject {
 public:
  // The action is held strongly: capture what it uses weakly.
  UIBarButtonItem(std::string title, std::function<void()> action);

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  // Empty means the title speaks for the item.
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const std::function<void()>& action() const { return action_; }

 private:
  std::string title_;
  std::string accessibilityLabel_;
  bool enabled_ = true;
  std::function<void()> action_;
};
