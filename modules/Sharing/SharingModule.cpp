#include "modules/Sharing/SharingModule.h"

namespace orvanta {

ModuleDefinition SharingModule::definition() {
  ModuleDefinition d;
  d.scriptName("Sharing");
  return d;
}

}  // namespace orvanta
