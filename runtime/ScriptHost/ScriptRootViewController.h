#pragma once
// The window's root view controller while a script application runs in it.

#include <string>

#include "UIKit/UIViewController.h"

namespace orvanta {

class ScriptRootViewController : public UIViewController {
 public:
  explicit ScriptRootViewController(std::string moduleName);
  // The registered application this controller shows.
  const std::string& moduleName() const { return moduleName_; }

 private:
  std::string moduleName_;
};

}  // namespace orvanta
