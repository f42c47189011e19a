#pragma once
// Lets the person choose a file with the system's document picker and hands the script a copy
// of it in the caches directory (Library/Caches/DocumentPicker/<UUID>/<name>); the picked file
// itself is only read. One picker at a time.
//
//   getDocument(types?) -> {canceled: true} | {canceled: false, uri, name, size}
//
// types: a MIME type or an array of them ("application/pdf", "image/*"); absent or null offers
// every file. uri is the copy's file:// URL, size its length in bytes.

#include <memory>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"

namespace orvanta {

class DocumentPickerModule : public Module {
 public:
  explicit DocumentPickerModule(std::weak_ptr<AppContext> appContext);
  ModuleDefinition definition() override;

  // What the picker's delegate and the copy reach; they hold it weakly, so that nothing of a
  // request outlives the module.
  struct State;

 private:
  // Keeps the promise until the picker answers; what it throws rejects the call.
  void getDocument(const std::optional<ScriptValue>& types, Promise promise);

  std::shared_ptr<State> state_;
};

}  // namespace orvanta
