#pragma once
// Screens side by side under a tab bar: the selected screen's view fills the space above the
// bar, which covers the bottom of the screen up to 49 points above the bottom safe-area edge and
// holds one button per screen, titled with the screen's title.

#include <memory>
#include <vector>

#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

class UIButton;

class UITabBar : public UIView {
 public:
  static constexpr CGFloat contentHeight = 49;
  explicit UITabBar(CGRect frame = CGRectZero);
  // One per screen, in order.
  const std::vector<std::shared_ptr<UIButton>>& buttons() const { return buttons_; }
  void layoutSubviews() override;
  void drawRect(CGRect rect) override;

 private:
  friend class UITabBarController;
  std::vector<std::shared_ptr<UIButton>> buttons_;
};

class UITabBarController : public UIViewController {
 public:
  UITabBarController();

  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const;
  // Null entries, repeats and screens of another container are left out. The first is selected
  // unless the selected one stays.
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                          bool animated = false);
  std::shared_ptr<UIViewController> selectedViewController() const;
  // Ignored for a screen that is not one of the tabs.
  void setSelectedViewController(const std::shared_ptr<UIViewController>& controller);
  // -1 when there are no tabs (the platform's NSNotFound).
  long selectedIndex() const;
  // Ignored when out of range.
  void setSelectedIndex(long index);

  std::shared_ptr<UITabBar> tabBar();

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  void showSelected();

  std::vector<std::shared_ptr<UIViewController>> tabs_;
  long selected_ = -1;
  std::shared_ptr<UITabBar> bar_;
};
