#include "Foundation/AtomicFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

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

// The rename is only durable once the folder that holds the new name is flushed too.
void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string hiddenTemporaryTemplate(const std::filesystem::path& path) {
  // Appended piece by piece: GCC 12 misreads `"." + name + ".XXXXXX"` under -O3 (-Wrestrict).
  std::string name = ".";
  name += path.filename().string();
  name += ".XXXXXX";
  return (path.parent_path() / name).string();
}

namespace {

using Fill = std::function<std::error_code(int fd)>;

// Fills a new private temporary beside `path` and flushes it; `temporary` gets its name.
// `modeOf`, when it names a regular file, lends the temporary its permissions.
std::error_code writeTemporary(const std::filesystem::path& path, const Fill& fill,
                               const std::filesystem::path* modeOf, std::string& temporary) {
  temporary = hiddenTemporaryTemplate(path);
  // mkostemp creates the file exclusively with mode 0600.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return lastError();
  std::error_code error;
  struct stat existing {};
  if (modeOf && ::stat(modeOf->c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::fchmod(fd, existing.st_mode & 07777) != 0)
    error = lastError();
  if (!error) error = fill(fd);
  if (!error && ::fsync(fd) != 0) error = lastError();
  if (::close(fd) != 0 && !error) error = lastError();
  if (error) ::unlink(temporary.c_str());
  return error;
}

std::error_code replaceWith(const std::filesystem::path& path, const Fill& fill) {
  if (path.filename().empty()) return std::make_error_code(std::errc::is_a_directory);
  std::string temporary;
  if (auto error = writeTemporary(path, fill, &path, temporary)) return error;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const auto error = lastError();
    ::unlink(temporary.c_str());
    return error;
  }
  syncFolder(path.parent_path());
  return {};
}

}  // namespace

std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view data) {
  return replaceWith(path, [data](int fd) { return writeAll(fd, data); });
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
  std::string temporary;
  if (auto error = writeTemporary(
          path, [data](int fd) { return writeAll(fd, data); }, nullptr, temporary))
    return error;
  // link() fails rather than replace a file that is already there.
  const int linked = ::link(temporary.c_str(), path.c_str());
  const auto error = linked == 0 ? std::error_code() : lastError();
  ::unlink(temporary.c_str());
  if (!error) syncFolder(path.parent_path());
  return error;
}

}  // namespace orvanta
