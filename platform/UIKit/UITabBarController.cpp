/*
 * Keeps a list of child screens, shows the selected one and puts a bar with one button per screen
 * beneath it. Taps and the selection setters change selected_ and then call showSelected(), which
 * swaps the child view and requests layout; viewDidLayoutSubviews() then sets the frames. Tabs may
 * be set before the view is loaded, since loadView() shows the selection again.
 */
#include "UIKit/UITabBarController.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"

UITabBar::UITabBar(CGRect frame) : UIView(frame) {}

void UITabBar::layoutSubviews() {
  UIView::layoutSubviews();
  // Without buttons the width below would be a division by zero.
  if (buttons_.empty()) return;
  const CGRect b = bounds();
  const CGFloat w = b.size.width / static_cast<CGFloat>(buttons_.size());
  for (size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setFrame(CGRectMake(w * static_cast<CGFloat>(i), 0, w, contentHeight));
}

void UITabBar::drawRect(CGRect) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  CGContextRef c = UIGraphicsGetCurrentContext();
  const CGRect b = bounds();
  if (!backgroundColor()) {
    CGContextSetRGBFillColor(c, 0.97, 0.97, 0.97, 1);
    CGContextFillRect(c, b);
  }
  CGContextSetRGBFillColor(c, 0, 0, 0, 0.3);
  // A third of a point is one pixel at scale 3.
  CGContextFillRect(c, CGRectMake(b.origin.x, b.origin.y, b.size.width, 1.0 / 3));
}

UITabBarController::UITabBarController() = default;

const std::vector<std::shared_ptr<UIViewController>>& UITabBarController::viewControllers() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return tabs_;
}

void UITabBarController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto self = sharedAs<UIViewController>();
  // Taken before tabs_ is replaced, because selected_ is an index into the old list.
  auto previous = selectedViewController();
  tabs_ = replaceChildViewControllers(tabs_, std::move(controllers));
  auto it = std::find(tabs_.begin(), tabs_.end(), previous);
  // The selection follows the screen, not its position: with B selected in A, B, C, the new list
  // C, B selects index 1, while C, A falls back to 0.
  selected_ = tabs_.empty() ? -1 : it != tabs_.end() ? it - tabs_.begin() : 0;

  auto bar = tabBar();
  for (auto& b : bar->buttons_) b->removeFromSuperview();
  bar->buttons_.clear();
  for (size_t i = 0; i < tabs_.size(); ++i) {
    auto button = UIButton::buttonWithType(UIButtonType::system);
    button->setTitle(tabs_[i]->title(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(10, UIFontWeightMedium));
    // The controller owns the bar and the bar its buttons, so a strong reference here would form a
    // cycle. The captured index stays right because all buttons are rebuilt whenever the tabs
    // change.
    button->addAction(
        [weak = std::weak_ptr<UIViewController>(self), i](const std::shared_ptr<UIControl>&) {
          if (auto tabs = std::static_pointer_cast<UITabBarController>(weak.lock()))
            tabs->setSelectedIndex(static_cast<long>(i));
        },
        UIControlEventTouchUpInside);
    bar->buttons_.push_back(button);
    bar->addSubview(button);
  }
  showSelected();
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Relies on selected_ being -1 or a valid index into tabs_, which each method that sets it
  // maintains.
  return selected_ < 0 ? nullptr : tabs_[static_cast<size_t>(selected_)];
}

void UITabBarController::setSelectedViewController(
    const std::shared_ptr<UIViewController>& controller) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto it = std::find(tabs_.begin(), tabs_.end(), controller);
  if (it == tabs_.end()) return;
  selected_ = it - tabs_.begin();
  showSelected();
}

long UITabBarController::selectedIndex() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return selected_;
}

void UITabBarController::setSelectedIndex(long index) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (index < 0 || index >= static_cast<long>(tabs_.size())) return;
  selected_ = index;
  showSelected();
}

std::shared_ptr<UITabBar> UITabBarController::tabBar() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Created on first use, since setViewControllers() may need the bar before loadView() does.
  if (!bar_) bar_ = std::make_shared<UITabBar>();
  return bar_;
}

void UITabBarController::loadView() {
  // The view has to be set first: showSelected() does nothing while none is loaded.
  setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
  view()->addSubview(tabBar());
  showSelected();
}

void UITabBarController::showSelected() {
  auto container = viewIfLoaded();
  if (!container) return;
  showChildView(tabs_, selectedViewController());
  // The view just shown gets its frame in the layout pass requested here.
  container->setNeedsLayout();
}

void UITabBarController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  auto container = viewIfLoaded();
  if (!container) return;
  const CGRect b = container->bounds();
  // With a height of 844 and a bottom inset of 34, the bar is 49 + 34 = 83 high and the selected
  // view gets 761. The limit keeps that remainder from going negative in a very short container.
  const CGFloat barHeight =
      std::min(b.size.height, UITabBar::contentHeight + container->safeAreaInsets().bottom);
  tabBar()->setFrame(CGRectMake(0, b.size.height - barHeight, b.size.width, barHeight));
  if (auto selected = selectedViewController())
    selected->view()->setFrame(CGRectMake(0, 0, b.size.width, b.size.height - barHeight));
}
