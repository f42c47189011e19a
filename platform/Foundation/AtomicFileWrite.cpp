#include "Foundation/AtomicFileWrite.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Foundation/FileDescriptor.h"

namespace orvanta {

namespace {

std::error_code lastError() {
  return {errno, std::generic_category()};
}

std::error_code writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

std::string hiddenTemporaryName(const std::string& name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  // getrandom only fails for want of entropy at boot; the exclusive create still catches clashes.
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
    for (auto& byte : random) byte = static_cast<unsigned char>(std::rand());
  // Appended piece by piece: GCC 12 misreads `"." + name + "."` under -O3 (-Wrestrict).
  std::string temporary = ".";
  temporary += name;
  temporary += ".";
  for (unsigned char byte : random) temporary += kLetters[byte % (sizeof kLetters - 1)];
  return temporary;
}

namespace {

using Fill = std::function<std::error_code(int fd)>;

// The folder holding `path`, opened for the *at() calls.
FileDescriptor openFolderOf(const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  return FileDescriptor(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Creates a temporary named after `name` in `folder`, as mkostemp does, with `mode` less the
// umask; the name goes to `temporary`.
FileDescriptor createTemporary(int folder, const std::string& name, std::string& temporary,
                               mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = hiddenTemporaryName(name);
    FileDescriptor fd(::openat(folder, temporary.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.valid() || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return {};
}

// Fills a new private temporary in `folder` and flushes it; `temporary` gets its name. When
// `modeOf` names a regular file in the folder, it lends the temporary its permissions.
std::error_code writeTemporary(int folder, const std::string& name, const Fill& fill,
                               const std::string* modeOf, std::string& temporary,
                               const AtomicWriteOptions& options = {}) {
  FileDescriptor fd = createTemporary(folder, name, temporary, options.newFileMode);
  if (!fd.valid()) return lastError();
  std::error_code error;
  struct stat existing {};
  if (modeOf && ::fstatat(folder, modeOf->c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode) && ::fchmod(fd.get(), existing.st_mode & 07777) != 0)
    error = lastError();
  if (!error) error = fill(fd.get());
  if (!error && options.flush && ::fsync(fd.get()) != 0) error = lastError();
  if (::close(fd.release()) != 0 && !error) error = lastError();
  if (error) ::unlinkat(folder, temporary.c_str(), 0);
  return error;
}

std::error_code replaceWithAt(int folder, const std::string& name, const Fill& fill,
                              const AtomicWriteOptions& options = {}) {
  if (name.empty() || name == "." || name == "..")
    return std::make_error_code(std::errc::is_a_directory);
  std::string temporary;
  if (auto error = writeTemporary(folder, name, fill, &name, temporary, options)) return error;
  if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    const auto error = lastError();
    ::unlinkat(folder, temporary.c_str(), 0);
    return error;
  }
  // The rename is only durable once the folder that holds the new name is flushed too.
  if (options.flush) ::fsync(folder);
  return {};
}

std::error_code replaceWith(const std::filesystem::path& path, const Fill& fill,
                            const AtomicWriteOptions& options = {}) {
  if (path.filename().empty()) return std::make_error_code(std::errc::is_a_directory);
  FileDescriptor folder = openFolderOf(path);
  if (!folder.valid()) return lastError();
  return replaceWithAt(folder.get(), path.filename().string(), fill, options);
}

}  // namespace

std::error_code writeFileAtomicallyAt(int folder, const std::string& name, std::string_view data) {
  return replaceWithAt(folder, name, [data](int fd) { return writeAll(fd, data); });
}

std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                                    const AtomicWriteOptions& options) {
  return replaceWith(
      path, [data](int fd) { return writeAll(fd, data); }, options);
}

std::error_code writeFileAtomically(const std::filesystem::path& path, int source,
                                    std::int64_t& copied) {
  copied = 0;
  return replaceWith(path, [source, &copied](int fd) -> std::error_code {
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(source, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return lastError();
      if (n == 0) return {};
      if (auto error = writeAll(fd, {buffer, static_cast<std::size_t>(n)})) return error;
      copied += n;
    }
  });
}

std::error_code createFileAtomically(const std::filesystem::path& path, std::string_view data) {
  if (path.filename().empty()) return std::make_error_code(std::errc::is_a_directory);
  FileDescriptor folder = openFolderOf(path);
  if (!folder.valid()) return lastError();
  const std::string name = path.filename().string();
  std::string temporary;
  if (auto error = writeTemporary(
          folder.get(), name, [data](int fd) { return writeAll(fd, data); }, nullptr, temporary))
    return error;
  // linkat() fails rather than replace a file that is already there.
  const int linked = ::linkat(folder.get(), temporary.c_str(), folder.get(), name.c_str(), 0);
  const auto error = linked == 0 ? std::error_code() : lastError();
  ::unlinkat(folder.get(), temporary.c_str(), 0);
  if (!error) ::fsync(folder.get());
  return error;
}

}  // namespace orvanta
