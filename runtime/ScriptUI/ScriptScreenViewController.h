#pragma once
// One screen of the script's: the views of a tree, filling the safe area of the controller's
// view (below the navigation bar when one shows). Before its first tree the screen is plain white.

#include <memory>

#include "ScriptUI/ScriptViewBuilder.h"
#include "UIKit/UIViewController.h"

namespace orvanta {

class ScriptScreenViewController : public UIViewController {
 public:
  // Replaces what the screen shows.
  void setContent(ScriptViews views);
  const ScriptViews& content() const { return views_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  ScriptViews views_;
};

}  // namespace orvanta
