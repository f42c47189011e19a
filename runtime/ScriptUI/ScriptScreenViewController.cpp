/*
 * Shows one tree of script views at a time on a white view. setContent swaps the tree and asks for
 * a layout, and the layout pass then fits the tree's root to the safe area.
 */
#include "ScriptUI/ScriptScreenViewController.h"

#include "UIKit/UIColor.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"

namespace orvanta {

void ScriptScreenViewController::loadView() {
  auto view = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
  view->setBackgroundColor(UIColor::whiteColor());
  setView(std::move(view));
}

void ScriptScreenViewController::setContent(ScriptViews views) {
  // view() loads the view if need be, since content is set before a new screen is pushed.
  auto root = view();
  if (views_.root) views_.root->removeFromSuperview();
  views_ = std::move(views);
  if (views_.root) root->addSubview(views_.root);
  root->setNeedsLayout();
}

void ScriptScreenViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  auto root = viewIfLoaded();
  if (!root || !views_.root) return;
  const CGRect bounds = root->bounds();
  const UIEdgeInsets insets = root->safeAreaInsets();
  views_.root->setFrame(CGRectMake(bounds.origin.x + insets.left, bounds.origin.y + insets.top,
                                   bounds.size.width - insets.left - insets.right,
                                   bounds.size.height - insets.top - insets.bottom));
}

void ScriptScreenViewController::didMoveToParentViewController(
    const std::shared_ptr<UIViewController>& parent) {
  // A null parent means the screen was removed. The handler is emptied before it runs, so it
  // cannot run twice.
  if (!parent)
    if (auto onLeave = std::exchange(onLeave_, nullptr)) onLeave();
}

}  // namespace orvanta
