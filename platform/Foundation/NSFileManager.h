#pragma once
// The application's data container and its standard directories.

#include <memory>
#include <mutex>
#include <optional>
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
  // ~/.local/share/Orvanta. Chosen once, on first use; empty when the environment names no
  // usable place (see containerFromEnvironment), and then no directory is offered.
  std::string containerPath();
  // The container the environment names, or nothing with `problem` set to one line saying why:
  // neither HOME nor XDG_DATA_HOME set (there is no folder of this user's to fall back on), or
  // either of them not an absolute path.
  static std::optional<std::string> containerFromEnvironment(std::string& problem);
  void setContainerPath(std::string path);
  // The directory's file URL, created (with its parents) when missing. Null when it cannot be
  // made, or when it or a folder between it and the container is a symbolic link: the app's
  // directories are its own, never somewhere a link leads.
  std::shared_ptr<NSURL> URLForDirectory(NSSearchPathDirectory directory);
  // The container's folder "tmp", made when missing; null on the same terms as URLForDirectory.
  std::shared_ptr<NSURL> temporaryDirectory();

 private:
  std::mutex mutex_;  // guards container_
  std::string container_;
};
