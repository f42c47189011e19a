/*
 * Registers one function that answers false without looking anything up.
 */
#include "modules/DomWebView/DomWebViewModule.h"

namespace orvanta {

ModuleDefinition DomWebViewModule::definition() {
  ModuleDefinition d;
  d.scriptName("DomWebView");
  d.asyncFunction("isAvailable", [] { return false; });
  return d;
}

}  // namespace orvanta
