#pragma once
// The window's root view controller while a script application runs in it: a navigation
// controller of the script's screens (ScriptScreenViewController.h). host.ui.render replaces what
// the top screen shows, host.ui.push pushes a screen with a title, host.ui.pop goes back one. The
// navigation bar shows once there is a screen to go back to (or the root has a title); its back
// button is the person's way back.
//
// Each request is carried out whole or not at all, on the main queue, in the order the script
// made them, so a push made while another is under way waits its turn; the screen is laid out
// before the outcome is given, so a resolved render is on screen.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ScriptUI/ScriptRemoteImages.h"
#include "ScriptUI/ScriptViewBuilder.h"
#include "UIKit/UINavigationController.h"

namespace orvanta {

class ScriptRootViewController : public UINavigationController {
 public:
  explicit ScriptRootViewController(std::string moduleName);
  // With its first, empty screen.
  static std::shared_ptr<ScriptRootViewController> make(std::string moduleName);
  // The registered application this controller shows.
  const std::string& moduleName() const { return moduleName_; }

  struct Outcome {
    std::size_t depth = 0;  // the screens on the stack afterwards, when it went through
    std::optional<ScriptViewTreeError> error;
  };
  // Carries out a request of the script's: {operation: "render" | "push" | "pop", tree, title}.
  // `handlers` runs the views' handlers. Main thread.
  Outcome perform(const ScriptValue& request, const ScriptHandlerSink& handlers,
                  const std::filesystem::path& container);

 private:
  void showBarAsNeeded();

  std::string moduleName_;
  ScriptRemoteImages remoteImages_;
};

}  // namespace orvanta
