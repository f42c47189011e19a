/*
 * Puts the views built from a script's tree on the screen and keeps them inside the safe area.
 * render builds the new content first, then exchanges it for the old and asks for layout;
 * viewDidLayoutSubviews gives it its frame. Both work on content_, which is null until a render
 * succeeds.
 */
#include "ScriptHost/ScriptRootViewController.h"

#include "UIKit/UIColor.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"

namespace orvanta {

ScriptRootViewController::ScriptRootViewController(std::string moduleName)
    : moduleName_(std::move(moduleName)) {}

void ScriptRootViewController::loadView() {
  auto view = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
  view->setBackgroundColor(UIColor::whiteColor());
  setView(std::move(view));
}

std::optional<std::string> ScriptRootViewController::render(
    const ScriptValue& tree, ScriptPressSink press, const std::filesystem::path& container) {
  std::shared_ptr<UIView> content;
  try {
    // Nothing on screen has changed yet, so a tree that throws here leaves the old content_ in
    // place.
    content = makeScriptViews(tree, press, container);
  } catch (const ScriptViewTreeError& error) {
    return error.what();
  }
  auto root = view();
  if (content_) content_->removeFromSuperview();
  content_ = std::move(content);
  root->addSubview(content_);
  root->setNeedsLayout();
  return std::nullopt;
}

void ScriptRootViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  auto root = viewIfLoaded();
  if (!root || !content_) return;
  const CGRect bounds = root->bounds();
  const UIEdgeInsets insets = root->safeAreaInsets();
  content_->setFrame(CGRectMake(bounds.origin.x + insets.left, bounds.origin.y + insets.top,
                                bounds.size.width - insets.left - insets.right,
                                bounds.size.height - insets.top - insets.bottom));
}

}  // namespace orvanta
