#pragma once
// What the two file-system modules share: the files of the app's documents and caches
// directories, reached only through confined paths, and the functions the script calls on them.
// Each module brings only the way its scripts write a path (a plain absolute path, or a file://
// URI) and its own name, which its error codes carry.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/FileConfinement.h"
#include "Foundation/FileDescriptor.h"
#include "ModuleBridge/Exception.h"
#include "ModuleBridge/ModuleDefinition.h"

namespace orvanta {

// Every failure of a file-system module. Its code names the module and the failure:
// "ERR_FILE_SYSTEM_NOT_FOUND", "ERR_FILE_SYSTEM_LEGACY_OUTSIDE_SANDBOX". The message says what
// failed and never holds the path.
enum class FileSystemFailure {
  invalidPath,     // not a path of the module's form, or one that names a root where it may not
  outsideSandbox,  // leads out of the documents and caches directories
  notFound,
  alreadyExists,
  notADirectory,
  isADirectory,
  notText,   // read as a string, but the file is not UTF-8 text
  tooLarge,  // read, but larger than the script can be handed
  io,
};

class FileSystemCore {
 public:
  // How one module's scripts write paths.
  struct PathForm {
    // The script's path as an absolute path, or nothing when the text is not a path of this
    // form (the call then fails with `invalidReason`). Confinement comes after, in the core.
    std::function<std::optional<std::string>(const std::string& scriptPath)> toPath;
    std::string invalidReason;
    // A root directory's real path as the script sees it.
    std::function<std::string(const std::filesystem::path& directory)> fromDirectory;
  };

  // `scriptName` is the module's; the queue label is "net.orvanta.<lowercase name>.io".
  FileSystemCore(std::string scriptName, PathForm form);

  // The module's whole definition: its script name and every function, on the core's queue.
  ModuleDefinition definition();

 private:
  [[noreturn]] void fail(FileSystemFailure failure, std::string reason) const;
  const FileConfinement& confinement();
  // The script's path resolved inside the roots, or the failure raised.
  FileConfinement::Resolution resolve(const std::string& scriptPath,
                                      FileConfinement::FinalLink finalLink);
  // The resolved path as seen from its root folder: "" for the root itself.
  std::string beneathRoot(const FileConfinement::Resolution& resolved) const;
  // The resolved path (or the folder holding it, and its last component in `name`) opened
  // beneath its root folder with no link followed, or a FileSystemException.
  FileDescriptor openResolved(const FileConfinement::Resolution& resolved, int flags,
                              const char* whatFailed) const;
  FileDescriptor openFolderOf(const FileConfinement::Resolution& resolved, std::string& name,
                              const char* whatFailed) const;
  // lstat through the descriptors; -1 with errno on failure.
  int statResolved(const FileConfinement::Resolution& resolved, struct stat& st) const;
  // `whatFailed` completes "Cannot ...", for the failures that have no code of their own.
  [[noreturn]] void failWithErrno(int error, const char* whatFailed) const;
  bool option(const std::optional<ScriptDictionary>& options, const char* key,
              const char* function) const;

  ScriptDictionary getDirectories();
  std::string readAsString(const std::string& path);
  ScriptBytes readAsBytes(const std::string& path);
  void write(const std::string& path, std::string_view data);
  ScriptDictionary getInfo(const std::string& path);
  void remove(const std::string& path, bool idempotent);
  void makeDirectory(const std::string& path, bool intermediates);
  ScriptArray list(const std::string& path);
  void copy(const std::string& from, const std::string& to);
  void move(const std::string& from, const std::string& to);
  void copyResolved(const FileConfinement::Resolution& from, const FileConfinement::Resolution& to);

  const std::string scriptName_;
  const std::string codePrefix_;
  const PathForm form_;
  // Made on first use, on queue_, and touched only there: the container is known by then.
  std::unique_ptr<FileConfinement> confinement_;
  // The documents and caches folders, held open; every path is opened beneath one of them.
  std::vector<FileDescriptor> rootFolders_;
  // Last, so that it stops before what its work reads goes.
  const std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace orvanta
