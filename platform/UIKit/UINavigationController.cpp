/*
 * Keeps a stack of screens and shows the last one under a bar. Pushes and pops build a new list
 * and hand it to setViewControllers, the one place that replaces the stack, which then calls
 * showTop. showTop gives the bar the top screen and the one below, with callbacks into the
 * controller, and the bar builds its title and buttons anew. Frames come later, in layout: the
 * controller places the bar and the top view, the bar its own contents. Until the view is loaded
 * showTop does nothing, and loadView catches up.
 */
#include "UIKit/UINavigationController.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"

namespace {

constexpr CGFloat sideMargin = 8;
constexpr CGFloat buttonWidth = 88;

}  // namespace

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame) {}

const NSAttributedStringAttributes& UINavigationBar::titleTextAttributes() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return titleTextAttributes_;
}

void UINavigationBar::setTitleTextAttributes(NSAttributedStringAttributes attributes) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  titleTextAttributes_ = std::move(attributes);
  // refresh_ is empty until showTop has run with a loaded view; before that the attributes wait
  // for the first showItem.
  if (refresh_) refresh_();
}

// Copies the item's title, label and enabled state as they are now, so a later change to the item
// shows only once the bar is built again.
std::shared_ptr<UIButton> UINavigationBar::makeButton(const UIBarButtonItem& item,
                                                      std::function<void()> action) {
  auto button = UIButton::buttonWithType(UIButtonType::system);
  button->setTitle(item.title(), UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
  button->setAccessibilityLabel(item.accessibilityLabel());
  button->setEnabled(item.isEnabled());
  // An empty function gets no handler, since calling one would throw. The handler holds its own
  // copy of the action, so it doesn't depend on the item staying alive.
  if (action)
    button->addAction([action](const std::shared_ptr<UIControl>&) { action(); },
                      UIControlEventTouchUpInside);
  return button;
}

void UINavigationBar::showItem(const std::shared_ptr<UIViewController>& top,
                               const std::shared_ptr<UIViewController>& below,
                               std::function<void()> back) {
  // The old views leave the bar before the pointers to them are dropped; otherwise they would stay
  // on screen under the new ones.
  for (auto& view : {std::shared_ptr<UIView>(titleLabel_), titleView_,
                     std::shared_ptr<UIView>(leftButton_), std::shared_ptr<UIView>(rightButton_)})
    if (view) view->removeFromSuperview();
  titleLabel_.reset();
  titleView_.reset();
  leftButton_.reset();
  rightButton_.reset();
  shown_ = top;
  // With an empty stack the bar is left without title or buttons.
  if (!top) return;
  auto item = top->navigationItem();

  if (auto view = item->titleView()) {
    titleView_ = view;
    addSubview(view);
  } else {
    const std::string title = item->title().empty() ? top->title() : item->title();
    if (!title.empty()) {
      // A copy, so the default font added below doesn't end up in the attributes the app set.
      NSAttributedStringAttributes a = titleTextAttributes_;
      if (!a.count(NSFontAttributeName))
        a[NSFontAttributeName] = UIFont::systemFontOfSize(17, UIFontWeightSemibold);
      titleLabel_ = std::make_shared<UILabel>();
      titleLabel_->setAttributedText(NSAttributedString::initWithString(title, a));
      titleLabel_->setTextAlignment(NSTextAlignment::center);
      addSubview(titleLabel_);
    }
  }
  // A left item takes the place of the back button. At the root, below is null and there is
  // neither.
  if (auto left = item->leftBarButtonItem()) {
    leftButton_ = makeButton(*left, left->action());
  } else if (below && !item->hidesBackButton()) {
    // As on the platform: the screen below's back title, else its title, else "Back".
    auto belowItem = below->navigationItem();
    std::string backTitle = belowItem->backButtonTitle();
    if (backTitle.empty())
      backTitle = belowItem->title().empty() ? below->title() : belowItem->title();
    if (backTitle.empty()) backTitle = "Back";
    // The item carries no action because the handler goes to makeButton directly. Its
    // accessibility label stays "Back" whatever title is shown.
    UIBarButtonItem backItem("‹ " + backTitle, nullptr);
    backItem.setAccessibilityLabel("Back");
    leftButton_ = makeButton(backItem, std::move(back));
  }
  if (leftButton_) addSubview(leftButton_);
  if (auto right = item->rightBarButtonItem()) {
    rightButton_ = makeButton(*right, right->action());
    addSubview(rightButton_);
  }
  // The new label and buttons get their frames in layoutSubviews, so a layout must follow each
  // rebuild.
  setNeedsLayout();
}

void UINavigationBar::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect b = bounds();
  // The items sit in the bottom 44 points; above them is the status bar's strip.
  const CGFloat y = b.size.height - contentHeight;
  if (leftButton_) leftButton_->setFrame(CGRectMake(sideMargin, y, buttonWidth, contentHeight));
  if (rightButton_)
    rightButton_->setFrame(
        CGRectMake(b.size.width - sideMargin - buttonWidth, y, buttonWidth, contentHeight));
  // Room for a button is kept on both sides even when there is none, so the title stays centred in
  // the bar: at 390 points wide, 390 - 2 * 96 = 198. The maximum keeps a bar under 192 points from
  // giving a negative width.
  const CGFloat titleWidth = std::max<CGFloat>(0, b.size.width - 2 * (sideMargin + buttonWidth));
  const CGRect titleFrame = CGRectMake(sideMargin + buttonWidth, y, titleWidth, contentHeight);
  if (titleLabel_) titleLabel_->setFrame(titleFrame);
  if (titleView_) {
    // A title view keeps the size it asks for, up to the title's area, and is centred there. In a
    // bar 390 by 91 points, one of 100 by 30 lands at x 195 - 50 = 145 and y 69 - 15 = 54.
    const CGSize fit = titleView_->sizeThatFits(titleFrame.size);
    const CGFloat w = std::min(fit.width, titleWidth), h = std::min(fit.height, contentHeight);
    titleView_->setFrame(
        CGRectMake(CGRectGetMidX(titleFrame) - w / 2, CGRectGetMidY(titleFrame) - h / 2, w, h));
  }
}

void UINavigationBar::drawRect(CGRect) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  CGContextRef c = UIGraphicsGetCurrentContext();
  const CGRect b = bounds();
  // With a background colour set, neither the fill nor the line is drawn here. The line comes
  // after the fill, which would cover it, and is one pixel high at a scale of 3.
  if (!backgroundColor()) {
    CGContextSetRGBFillColor(c, 0.97, 0.97, 0.97, 1);
    CGContextFillRect(c, b);
    CGContextSetRGBFillColor(c, 0, 0, 0, 0.3);
    CGContextFillRect(c, CGRectMake(b.origin.x, CGRectGetMaxY(b) - 1.0 / 3, b.size.width, 1.0 / 3));
  }
}

UINavigationController::UINavigationController() = default;

std::shared_ptr<UINavigationController> UINavigationController::initWithRootViewController(
    std::shared_ptr<UIViewController> root) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto nav = std::make_shared<UINavigationController>();
  // A null root leaves the stack empty.
  if (root) nav->setViewControllers({std::move(root)});
  return nav;
}

const std::vector<std::shared_ptr<UIViewController>>& UINavigationController::viewControllers()
    const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return stack_;
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Stores the list that comes back, not the one asked for, because screens may have been left
  // out. The old stack goes in as well, so callers must not change stack_ themselves first.
  stack_ = replaceChildViewControllers(stack_, std::move(controllers));
  showTop();
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller,
                                                bool) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Compares pointers, so the same screen object can't be on the stack twice.
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  auto stack = stack_;
  stack.push_back(std::move(controller));
  const size_t before = stack_.size();
  setViewControllers(std::move(stack));
  (void)before;
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (stack_.size() < 2) return nullptr;
  // Holds the screen so that it can still be returned after it has left the stack.
  auto top = stack_.back();
  auto stack = stack_;
  stack.pop_back();
  setViewControllers(std::move(stack));
  return top;
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::popToRootViewControllerAnimated(bool) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (stack_.size() < 2) return {};
  // Copied before the stack is replaced, and in stack order: popping A, B, C to the root returns
  // B, C.
  std::vector<std::shared_ptr<UIViewController>> popped(stack_.begin() + 1, stack_.end());
  setViewControllers({stack_.front()});
  return popped;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (auto presented = presentedViewController()) return presented;
  return topViewController();
}

std::shared_ptr<UINavigationBar> UINavigationController::navigationBar() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Made on first use and kept, so the app can style the bar before the view is loaded.
  if (!bar_) bar_ = std::make_shared<UINavigationBar>();
  return bar_;
}

bool UINavigationController::isNavigationBarHidden() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return barHidden_;
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  barHidden_ = hidden;
  navigationBar()->setHidden(hidden);
  // The layout reads barHidden_ and gives the bar's space to the top screen or takes it back.
  // Without a loaded view there is nothing to lay out yet.
  if (auto v = viewIfLoaded()) v->setNeedsLayout();
}

void UINavigationController::updateNavigationBar() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  showTop();
}

void UINavigationController::loadView() {
  // The view must be set before showTop, which returns at once without one. Screens put on the
  // stack earlier first appear through that call.
  setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
  view()->addSubview(navigationBar());
  showTop();
}

void UINavigationController::showTop() {
  auto container = viewIfLoaded();
  if (!container) return;
  auto top = topViewController();
  showChildView(stack_, top);
  std::shared_ptr<UIViewController> below = stack_.size() > 1 ? stack_[stack_.size() - 2] : nullptr;
  // The controller owns the bar and the bar keeps these callbacks; a strong pointer in them would
  // form a cycle and neither would be freed.
  const std::weak_ptr<UINavigationController> weak = sharedAs<UINavigationController>();
  navigationBar()->refresh_ = [weak] {
    if (auto self = weak.lock()) self->showTop();
  };
  // The back button pops through setViewControllers, which comes back to showTop and so rebuilds
  // the bar for the screen below.
  navigationBar()->showItem(top, below, [weak] {
    if (auto self = weak.lock()) self->popViewControllerAnimated(true);
  });
  container->setNeedsLayout();
}

void UINavigationController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  auto container = viewIfLoaded();
  if (!container) return;
  const CGRect b = container->bounds();
  CGFloat barBottom = 0;
  if (!barHidden_) {
    // With a top inset of 47 the bar ends at 47 + 44 = 91, and in a container 844 high the top
    // screen gets 753. The minimum keeps that height from going negative in a container shorter
    // than the bar.
    barBottom =
        std::min(b.size.height, container->safeAreaInsets().top + UINavigationBar::contentHeight);
    navigationBar()->setFrame(CGRectMake(0, 0, b.size.width, barBottom));
  }
  // When the bar is hidden barBottom is still 0, so the top screen fills the container.
  if (auto top = topViewController())
    top->view()->setFrame(CGRectMake(0, barBottom, b.size.width, b.size.height - barBottom));
}
