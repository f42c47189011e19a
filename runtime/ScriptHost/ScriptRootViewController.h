#pragma once
// The window's root view controller while a script application runs in it. What it shows is the
// script's: host.ui.render hands it a tree of views (ScriptViewTree.h), which fills the safe area;
// before the first render the screen is plain white.

#include <filesystem>
#include <optional>
#include <string>

#include "ScriptHost/ScriptViewTree.h"
#include "UIKit/UIViewController.h"

namespace orvanta {

class ScriptRootViewController : public UIViewController {
 public:
  explicit ScriptRootViewController(std::string moduleName);
  // The registered application this controller shows.
  const std::string& moduleName() const { return moduleName_; }

  // Replaces what the screen shows with the tree; `press` runs the buttons' handlers. A tree that
  // is not valid leaves the screen as it was: the one-line reason is returned. Main thread.
  std::optional<std::string> render(const ScriptValue& tree, ScriptPressSink press,
                                    const std::filesystem::path& container);

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  std::string moduleName_;
  std::shared_ptr<UIView> content_;
};

}  // namespace orvanta
