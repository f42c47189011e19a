#include "Foundation/NSFileManager.h"

#include <cstdlib>
#include <filesystem>

NSFileManager& NSFileManager::defaultManager() {
  static NSFileManager manager;
  return manager;
}

std::string NSFileManager::containerPath() {
  std::lock_guard lock(mutex_);
  if (!container_.empty()) return container_;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    container_ = std::string(xdg) + "/Orvanta";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    container_ = std::string(home) + "/.local/share/Orvanta";
  } else {
    container_ = std::filesystem::temp_directory_path().string() + "/Orvanta";
  }
  return container_;
}

void NSFileManager::setContainerPath(std::string path) {
  std::lock_guard lock(mutex_);
  container_ = std::move(path);
}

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
  auto path = std::filesystem::path(containerPath()) / sub;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return NSURL::fileURLWithPath(path.string());
}
