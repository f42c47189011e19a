#pragma once
// The older form of the file-system module: the same functions over the same core, with files
// named by file:// URIs ("file:///<container>/Documents/notes.txt") instead of plain paths.

#include "ModuleBridge/Module.h"
#include "modules/shared/FileSystemCore/FileSystemCore.h"

namespace orvanta {

class FileSystemLegacyModule : public Module {
 public:
  explicit FileSystemLegacyModule(std::weak_ptr<AppContext> appContext);
  ModuleDefinition definition() override;

 private:
  FileSystemCore core_;
};

}  // namespace orvanta
