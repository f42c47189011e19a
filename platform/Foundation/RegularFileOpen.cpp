/*
 * Turns open and fstat into one status; the descriptor is handed over only for a regular file.
 */
#include "Foundation/RegularFileOpen.h"

#include <fcntl.h>

#include <cerrno>

RegularFileOpening openRegularFileForReading(const std::string& path) {
  RegularFileOpening opening;
  // O_NOCTTY keeps a terminal opened here from becoming the controlling one.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) {
    opening.error = errno;
    // A dangling link also gives ENOENT, hence missing.
    opening.status = errno == ENOENT ? RegularFileOpening::Status::missing
                                     : RegularFileOpening::Status::failed;
    return opening;
  }
  if (::fstat(file.get(), &opening.info) != 0) {
    // The status still holds its default, failed.
    opening.error = errno;
    return opening;
  }
  if (!S_ISREG(opening.info.st_mode)) {
    opening.status = RegularFileOpening::Status::notRegular;
    return opening;
  }
  opening.file = std::move(file);
  opening.status = RegularFileOpening::Status::opened;
  return opening;
}
