/*
 * Opens paths beneath a held directory, preferring one openat2 call and falling back on a walk
 * that opens each folder from the one before. Both routes turn away an absolute path before
 * touching the file system. Opening a parent splits off the last name and sends the rest through
 * the same entry point.
 */
#include "Foundation/OpenBeneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

FileDescriptor openBeneathByWalk(int directory, const std::string& relative, int flags,
                                 mode_t mode) {
  flags |= O_CLOEXEC;
  if (!relative.empty() && relative.front() == '/') {
    errno = EXDEV;
    return {};
  }
  FileDescriptor current(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current.valid()) return current;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = relative.find('/', start);
    // At the last component end is npos, and the huge count makes substr take the rest.
    const std::string part = relative.substr(start, end - start);
    // Refused even in "a/../b", which would not leave the directory.
    if (part == "..") {
      errno = EXDEV;
      return {};
    }
    if (end == std::string::npos) {
      // An empty last part means the path was "" or ended in a slash, so the folder reached is the
      // result.
      if (part.empty()) return current;
      return FileDescriptor(::openat(current.get(), part.c_str(), flags | O_NOFOLLOW, mode));
    }
    // Empty and "." parts stay in the same folder: "a//./b" opens only "a" and then "b".
    if (!part.empty() && part != ".") {
      FileDescriptor next(
          ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) {
        // A link opened with O_DIRECTORY | O_NOFOLLOW fails with ENOTDIR; say what it is.
        const int error = errno;
        // fstatat may overwrite errno, so the saved value is put back unless the component proves
        // to be a link.
        struct stat st {};
        if (error == ENOTDIR &&
            ::fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
          errno = ELOOP;
        else
          errno = error;
        return {};
      }
      current = std::move(next);
    }
    start = end + 1;
  }
}

FileDescriptor openBeneath(int directory, const std::string& relative, int flags, mode_t mode) {
  flags |= O_CLOEXEC;
  if (!relative.empty() && relative.front() == '/') {
    errno = EXDEV;
    return {};
  }
  open_how how{};
  how.flags = static_cast<__u64>(flags);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  // openat2 fails on an empty path, so "." stands for the directory itself.
  const char* path = relative.empty() ? "." : relative.c_str();
  for (;;) {
    const long fd = ::syscall(SYS_openat2, directory, path, &how, sizeof how);
    if (fd >= 0) return FileDescriptor(static_cast<int>(fd));
    // The kernel asks for a retry when a rename raced the lookup.
    if (errno == EAGAIN || errno == EINTR) continue;
    // A sandbox may answer EPERM for the call itself. If the file is what refuses, the walk's own
    // openat reports that.
    if (errno == ENOSYS || errno == EPERM) break;
    return {};
  }
  return openBeneathByWalk(directory, relative, flags, mode);
}

FileDescriptor openParentBeneath(int directory, const std::string& relative, std::string& name) {
  const std::size_t slash = relative.rfind('/');
  if (slash == std::string::npos) {
    name = relative;
    return openBeneath(directory, "", O_RDONLY | O_DIRECTORY);
  }
  // "a/b/c" gives name "c" and opens "a/b"; name is set even if that open fails.
  name = relative.substr(slash + 1);
  return openBeneath(directory, relative.substr(0, slash), O_RDONLY | O_DIRECTORY);
}
