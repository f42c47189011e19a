/*
 * Picks the temporary folder; an empty or relative TMPDIR gives "/tmp/".
 */
#include "Foundation/NSPathUtilities.h"

#include <cstdlib>

std::string NSTemporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && tmp[0] == '/' ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}
