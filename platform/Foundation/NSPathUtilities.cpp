/*
 * Turns the temporary folder's URL into a prefix for file names.
 */
#include "Foundation/NSPathUtilities.h"

#include "Foundation/NSFileManager.h"

std::string NSTemporaryDirectory() {
  const auto url = NSFileManager::defaultManager().temporaryDirectory();
  if (!url) return "";
  std::string folder = url->path();
  // Emptiness is tested first because back() on an empty string is undefined.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}
