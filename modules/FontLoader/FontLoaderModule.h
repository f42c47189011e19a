#pragma once
// Registers font files the script ships or downloads under a family name. Only files inside the
// app package or its data container are read, and only after FreeType has read them as a font.
// Remote fonts are not fetched here: a script downloads the file first and passes its file URL.

#include <memory>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"

namespace orvanta {

class FontLoaderModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;

 private:
  std::shared_ptr<DispatchQueue> queue_ =
      DispatchQueue::make("net.orvanta.fontloader.load", DispatchQoS::userInitiated);
};

}  // namespace orvanta
