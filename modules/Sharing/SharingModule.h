#pragma once
// Shares one of the app's files through the system's share sheet.
//
//   isAvailable() -> true
//   share(uri, options?) -> null, once the person has dismissed the sheet
//
// uri: a file:// URL of a file inside the app's documents or caches directory; anything else,
// and any path that leads out of them (by "..", or by a link), is refused before a sheet opens.
// options: {mimeType?, UTI?, dialogTitle?}, strings, checked and otherwise unused here. One sheet
// at a time.

#include <memory>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"

namespace orvanta {

class SharingModule : public Module {
 public:
  explicit SharingModule(std::weak_ptr<AppContext> appContext);
  ModuleDefinition definition() override;

  // What the share sheet's completion handler reaches; it holds it weakly.
  struct State;

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<DispatchQueue> queue_ =
      DispatchQueue::make("net.orvanta.sharing.files", DispatchQoS::userInitiated);
};

}  // namespace orvanta
