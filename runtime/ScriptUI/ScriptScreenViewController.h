#pragma once
// One screen of the script's: the views of a tree, filling the safe area of the controller's
// view (below the navigation bar when one shows). Before its first tree the screen is plain white.

#include <functional>
#include <memory>

#include "ScriptUI/ScriptViewBuilder.h"
#include "UIKit/UIViewController.h"

namespace orvanta {

class ScriptScreenViewController : public UIViewController {
 public:
  // Replaces what the screen shows.
  void setContent(ScriptViews views);
  const ScriptViews& content() const { return views_; }

  // Run once, when the screen leaves the navigation stack (the back button, or a pop).
  void setOnLeave(std::function<void()> onLeave) { onLeave_ = std::move(onLeave); }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent) override;

 private:
  ScriptViews views_;
  std::function<void()> onLeave_;
};

}  // namespace orvanta
