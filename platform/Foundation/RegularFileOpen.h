#pragma once
// Opening a file the shell reads for itself. Looking at a path and then opening it leaves a gap
// in which a pipe or device can be put in its place, and a blocking open of a pipe waits for a
// writer that never comes; so the open never blocks, and what was opened is checked by its
// descriptor.

#include <sys/stat.h>

#include <string>

#include "Foundation/FileDescriptor.h"

struct RegularFileOpening {
  enum class Status { opened, missing, notRegular, failed };
  Status status = Status::failed;
  FileDescriptor file;  // valid when opened
  struct stat info {};  // what the descriptor is, when opened
  int error = 0;        // errno, when failed
};

// Opens `path` read-only (following links, as a plain open does). Anything but a regular file
// (a folder, a pipe, a device, a socket) is refused as notRegular.
RegularFileOpening openRegularFileForReading(const std::string& path);
