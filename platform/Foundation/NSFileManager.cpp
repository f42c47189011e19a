#include "Foundation/NSFileManager.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

NSFileManager& NSFileManager::defaultManager() {
  static NSFileManager manager;
  return manager;
}

std::optional<std::string> NSFileManager::containerFromEnvironment(std::string& problem) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // An empty variable counts as unset and falls through to HOME, but a relative one ends the
  // search with an error, even if HOME is usable.
  if (xdg && *xdg) {
    if (*xdg == '/') return std::string(xdg) + "/Orvanta";
    problem = "XDG_DATA_HOME is not an absolute path; give --data-dir";
    return std::nullopt;
  }
  if (home && *home) {
    if (*home == '/') return std::string(home) + "/.local/share/Orvanta";
    problem = "HOME is not an absolute path; give --data-dir";
    return std::nullopt;
  }
  // A shared temporary folder would put one user's data where every other user can reach it.
  problem = "neither HOME nor XDG_DATA_HOME is set; give --data-dir";
  return std::nullopt;
}

std::string NSFileManager::containerPath() {
  std::lock_guard lock(mutex_);
  if (container_.empty()) {
    std::string problem;
    // A failure leaves the string empty, so the next call asks the environment again; the reason
    // is dropped here.
    container_ = containerFromEnvironment(problem).value_or("");
  }
  return container_;
}

void NSFileManager::setContainerPath(std::string path) {
  std::lock_guard lock(mutex_);
  container_ = std::move(path);
}

namespace {

// The folder below the container, made with its parents when missing; null when it cannot be made
// or when it or a folder between it and the container is not a folder of its own (a link).
std::shared_ptr<NSURL> folderInContainer(const std::string& container, const char* sub) {
  if (container.empty()) return nullptr;
  auto path = std::filesystem::path(container) / sub;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Every folder below the container, checked without following links.
  auto folder = std::filesystem::path(container);
  for (const auto& part : std::filesystem::path(sub)) {
    folder /= part;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
  }
  return NSURL::fileURLWithPath(path.string());
}

}  // namespace

std::shared_ptr<NSURL> NSFileManager::URLForDirectory(NSSearchPathDirectory directory) {
  const char* sub = "Documents";
  switch (directory) {
    case NSSearchPathDirectory::NSDocumentDirectory:
      sub = "Documents";
      break;
    case NSSearchPathDirectory::NSCachesDirectory:
      sub = "Library/Caches";
      break;
    case NSSearchPathDirectory::NSApplicationSupportDirectory:
      sub = "Library/Application Support";
      break;
  }
  return folderInContainer(containerPath(), sub);
}

std::shared_ptr<NSURL> NSFileManager::temporaryDirectory() {
  return folderInContainer(containerPath(), "tmp");
}
