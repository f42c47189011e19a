#pragma once
// The script's files: read, write, inspect, list, copy and move them inside the app's documents
// and caches directories, named by absolute paths that start at one of the two directories that
// "getDirectories" reports. Every path is confined there; see FileSystemCore.

#include "ModuleBridge/Module.h"
#include "modules/shared/FileSystemCore/FileSystemCore.h"

namespace orvanta {

class FileSystemModule : public Module {
 public:
  explicit FileSystemModule(std::weak_ptr<AppContext> appContext);
  ModuleDefinition definition() override;

 private:
  FileSystemCore core_;
};

}  // namespace orvanta
