/*
 * Locates the application package and turns resource names into file URLs. The main package is
 * held as a path under one mutex: the first request fills it from the executable's folder unless
 * one was set before, and each request builds a new bundle from it. A bundle handed out earlier
 * therefore keeps its old path after setMainBundlePath.
 */
#include "Foundation/NSBundle.h"

#include <filesystem>
#include <mutex>

namespace {
std::mutex mainPathMutex;  // guards mainPath
std::string mainPath;

std::string executableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the working folder stands in, so the package then depends on where
  // the process was started.
  return ec ? std::filesystem::current_path().string() : exe.parent_path().string();
}
}  // namespace

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
  std::lock_guard lock(mainPathMutex);
  if (mainPath.empty()) mainPath = executableFolder();
  return bundleWithPath(mainPath);
}

void NSBundle::setMainBundlePath(const std::string& path) {
  std::lock_guard lock(mainPathMutex);
  mainPath = path;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
  auto bundle = std::make_shared<NSBundle>();
  bundle->path_ = path;
  return bundle;
}

std::shared_ptr<NSURL> NSBundle::URLForResource(const std::string& name,
                                                const std::string& extension) const {
  std::string file = extension.empty() ? name : name + "." + extension;
  // A resource name is a name, not a path: it never reaches outside the package.
  if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
    return nullptr;
  auto path = std::filesystem::path(path_) / file;
  std::error_code ec;
  // The check follows links, so a link to a regular file passes; a folder, a missing file or a
  // failed check gives null.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  return NSURL::fileURLWithPath(path.string());
}
