/*
 * Gives the script an array of the family names held in the shared FontRegistry, the same one that
 * FontLoader's loadFont fills.
 */
#include "modules/FontUtils/FontUtilsModule.h"

#include "modules/shared/FontRegistry/FontRegistry.h"

namespace orvanta {

ModuleDefinition FontUtilsModule::definition() {
  ModuleDefinition d;
  d.scriptName("FontUtils");
  d.asyncFunction("loadedFonts", [] {
    ScriptArray families;
    for (auto& family : FontRegistry::shared().families()) families.emplace_back(std::move(family));
    return families;
  });
  return d;
}

}  // namespace orvanta
