#pragma once
// The application's data container and its standard directories.

#include <memory>
#include <mutex>
#include <string>

#include "Foundation/NSURL.h"

enum class NSSearchPathDirectory {
  NSDocumentDirectory,
  NSCachesDirectory,
  NSApplicationSupportDirectory
};

class NSFileManager {
 public:
  static NSFileManager& defaultManager();
  // The container: the one set (the launch's --data-dir), else $XDG_DATA_HOME/Orvanta, else
  // ~/.local/share/Orvanta. Chosen once, on first use.
  std::string containerPath();
  void setContainerPath(std::string path);
  // The directory's file URL, created (with its parents) when missing.
  std::shared_ptr<NSURL> URLForDirectory(NSSearchPathDirectory directory);

 private:
  std::mutex mutex_;  // guards container_
  std::string container_;
};
