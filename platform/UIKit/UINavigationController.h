#pragma once
// A stack of screens under a navigation bar. The bar covers the top of the screen down to 44
// points below the top safe-area edge; the top screen's view fills the rest. The bar shows the
// top screen's navigation item: its title view, or its title (or the screen's) in the bar's
// title text attributes, its left and right buttons, and, for a screen above the root without a
// left button, a back button that pops it, titled with the back title of the screen below, else
// its title, else "Back".
//
// Pushes and pops take effect at once; only modal presentations are animated here.

#include <functional>
#include <memory>
#include <vector>

#include "UIKit/NSAttributedString.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

class UIButton;
class UILabel;

class UINavigationBar : public UIView {
 public:
  static constexpr CGFloat contentHeight = 44;

  explicit UINavigationBar(CGRect frame = CGRectZero);

  // Font and foreground colour of the title; the semibold 17-point system font in black for
  // what they leave out.
  const NSAttributedStringAttributes& titleTextAttributes() const;
  void setTitleTextAttributes(NSAttributedStringAttributes attributes);

  // The views the bar shows now (null when absent), for tests and the simulated user.
  std::shared_ptr<UILabel> titleLabel() const { return titleLabel_; }
  std::shared_ptr<UIButton> leftButton() const { return leftButton_; }
  std::shared_ptr<UIButton> rightButton() const { return rightButton_; }

  void layoutSubviews() override;
  // Without a background colour the bar is the platform's near-white, with a hairline below.
  void drawRect(CGRect rect) override;

 private:
  friend class UINavigationController;
  // Shows the item; the back item is the one below it, or null at the root.
  void showItem(const std::shared_ptr<UIViewController>& top,
                const std::shared_ptr<UIViewController>& below, std::function<void()> back);
  std::shared_ptr<UIButton> makeButton(const UIBarButtonItem& item, std::function<void()> action);

  NSAttributedStringAttributes titleTextAttributes_;
  std::shared_ptr<UILabel> titleLabel_;
  std::shared_ptr<UIView> titleView_;
  std::shared_ptr<UIButton> leftButton_;
  std::shared_ptr<UIButton> rightButton_;
  std::weak_ptr<UIViewController> shown_;
  std::function<void()> refresh_;  // shows the item again; set by the navigation controller
};

class UINavigationController : public UIViewController {
 public:
  UINavigationController();
  static std::shared_ptr<UINavigationController> initWithRootViewController(
      std::shared_ptr<UIViewController> root);

  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const;
  // Null entries, repeats and screens that already belong to another container are left out.
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                          bool animated = false);
  // Ignored for null, for a screen already on the stack, or one owned by another container.
  void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
  // The root stays; null when there is nothing above it.
  std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);

  std::shared_ptr<UIViewController> topViewController() const;
  // What is presented over the navigation controller when anything is, else the top screen.
  std::shared_ptr<UIViewController> visibleViewController() const;

  std::shared_ptr<UINavigationBar> navigationBar();
  bool isNavigationBarHidden() const;
  void setNavigationBarHidden(bool hidden, bool animated = false);
  // Shows the top screen's item again, after its title or buttons changed.
  void updateNavigationBar();

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  void showTop();

  std::vector<std::shared_ptr<UIViewController>> stack_;
  std::shared_ptr<UINavigationBar> bar_;
  bool barHidden_ = false;
};
