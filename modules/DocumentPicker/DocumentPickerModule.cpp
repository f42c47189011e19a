#include "modules/DocumentPicker/DocumentPickerModule.h"

namespace orvanta {

ModuleDefinition DocumentPickerModule::definition() {
  ModuleDefinition d;
  d.scriptName("DocumentPicker");
  return d;
}

}  // namespace orvanta
