#pragma once
// The application package: a folder holding the executable and its resources.

#include <memory>
#include <string>

#include "Foundation/NSURL.h"

class NSBundle {
 public:
  // The package of the running executable: the folder that holds it, unless the launch chose
  // another with setMainBundlePath (tests install packages of their own that way).
  static std::shared_ptr<NSBundle> mainBundle();
  static void setMainBundlePath(const std::string& path);
  static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);

  const std::string& bundlePath() const { return path_; }
  // The file URL of "name.extension" inside the package when that regular file exists.
  std::shared_ptr<NSURL> URLForResource(const std::string& name,
                                        const std::string& extension) const;

 private:
  std::string path_;
};
