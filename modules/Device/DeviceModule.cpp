/*
 * Gathers the answer anew on each call, from fixed values for the model, uname for the system and
 * UIScreen for the size and scale.
 */
#include "modules/Device/DeviceModule.h"

#include <sys/utsname.h>

#include "UIKit/UIScreen.h"

namespace orvanta {

ModuleDefinition DeviceModule::definition() {
  ModuleDefinition d;
  d.scriptName("Device");
  // Main queue: the screen belongs to the main thread.
  d.asyncFunction("getDeviceInfo", [] {
    utsname system{};
    // uname can fail; both system fields then read "unknown" and the call still succeeds.
    const bool known = uname(&system) == 0;
    const auto& screen = UIScreen::mainScreen();
    const CGRect bounds = screen->bounds();
    return ScriptDictionary{
        {"modelName", "Simulated phone"},
        {"isDevice", false},
        {"osName", known ? system.sysname : "unknown"},
        {"osVersion", known ? system.release : "unknown"},
        {"screenWidth", static_cast<double>(bounds.size.width)},
        {"screenHeight", static_cast<double>(bounds.size.height)},
        {"screenScale", static_cast<double>(screen->scale())},
    };
  });
  return d;
}

}  // namespace orvanta
