#include "ScriptHost/ScriptRootViewController.h"

namespace orvanta {

ScriptRootViewController::ScriptRootViewController(std::string moduleName)
    : moduleName_(std::move(moduleName)) {}

}  // namespace orvanta
