/*
 * Builds a new dictionary for each call: name and version come from compile-time macros, the
 * session id from the module object, and the height from the screen's top safe area inset.
 */
#include "modules/Constants/ConstantsModule.h"

#include "UIKit/UIScreen.h"

namespace orvanta {

ModuleDefinition ConstantsModule::definition() {
  ModuleDefinition d;
  d.scriptName("Constants");
  // Main queue: the screen belongs to the main thread.
  d.asyncFunction("getConstants", [this] {
    const auto& screen = UIScreen::mainScreen();
    return ScriptDictionary{
        {"appName", ORVANTA_APP_NAME},
        {"appVersion", ORVANTA_APP_VERSION},
        {"sessionId", sessionId_},
        {"platform", "ios"},
        {"statusBarHeight", static_cast<double>(screen->profile().safeAreaInsets.top)},
    };
  });
  return d;
}

}  // namespace orvanta
