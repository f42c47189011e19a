/*
 * Runs the shared file-system core under the name "FileSystem", supplying only how script paths
 * convert to and from real ones.
 */
#include "modules/FileSystem/FileSystemModule.h"

namespace orvanta {

namespace {

FileSystemCore::PathForm plainPaths() {
  FileSystemCore::PathForm form;
  form.toPath = [](const std::string& path) -> std::optional<std::string> {
    // Checks the form alone: "notes.txt" and an empty path give nullopt, while "/a/../b" passes
    // unchanged to the core.
    if (path.empty() || path.front() != '/') return std::nullopt;
    return path;
  };
  form.invalidReason = "A path must be absolute, inside a directory from getDirectories()";
  form.fromDirectory = [](const std::filesystem::path& directory) { return directory.string(); };
  return form;
}

}  // namespace

FileSystemModule::FileSystemModule(std::weak_ptr<AppContext> appContext)
    : Module(std::move(appContext)), core_("FileSystem", plainPaths()) {}

ModuleDefinition FileSystemModule::definition() {
  return core_.definition();
}

}  // namespace orvanta
