#include "modules/shared/FileSystemCore/FileSystemCore.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "Foundation/AtomicFileWrite.h"
#include "Foundation/NSFileManager.h"
#include "ModuleBridge/ModuleErrors.h"
#include "ModuleBridge/RuntimeName.h"

namespace orvanta {

namespace {

using FinalLink = FileConfinement::FinalLink;

constexpr std::size_t kDocuments = 0;
constexpr std::size_t kCaches = 1;

// The messages here are the usual ones; most failures say more where they happen. None holds
// the path.
constexpr ModuleErrorCase<FileSystemFailure> kFileSystemErrors[] = {
    {FileSystemFailure::invalidPath, "INVALID_PATH", "The path cannot be used"},
    {FileSystemFailure::outsideSandbox, "OUTSIDE_SANDBOX",
     "The path leads outside the app's documents and caches directories"},
    {FileSystemFailure::notFound, "NOT_FOUND", "No such file or directory"},
    {FileSystemFailure::alreadyExists, "ALREADY_EXISTS", "Something already exists at the path"},
    {FileSystemFailure::notADirectory, "NOT_A_DIRECTORY", "The path does not name a directory"},
    {FileSystemFailure::isADirectory, "IS_A_DIRECTORY", "The path names a directory"},
    {FileSystemFailure::notText, "NOT_TEXT", "The file is not UTF-8 text"},
    {FileSystemFailure::io, "IO", "The file system failed"},
};
// Each module makes the errors under its own prefix; the table is checked once, here.
static_assert((ModuleErrors("ERR_FILE_SYSTEM", kFileSystemErrors), true));

std::string lowercase(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A rename that never replaces what is already at `to`. Returns 0 or the errno.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (error != ENOSYS && error != EINVAL) return error;
  // A file system without no-replace renames (EINVAL is also a folder moved into itself, which the
  // plain rename reports again).
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return false;
  return true;
}

}  // namespace

FileSystemCore::FileSystemCore(std::string scriptName, PathForm form)
    : scriptName_(std::move(scriptName)),
      codePrefix_("ERR_" + upperSnakeCase(scriptName_)),
      form_(std::move(form)),
      queue_(DispatchQueue::make("net.orvanta." + lowercase(scriptName_) + ".io",
                                 DispatchQoS::userInitiated)) {}

ModuleDefinition FileSystemCore::definition() {
  ModuleDefinition d;
  d.scriptName(scriptName_);
  d.asyncFunction("getDirectories", [this] { return getDirectories(); }).queue(queue_);
  d.asyncFunction("readAsString", [this](std::string path) {
     return readAsString(path);
   }).queue(queue_);
  d.asyncFunction("readAsBytes", [this](std::string path) {
     return readAsBytes(path);
   }).queue(queue_);
  d.asyncFunction("writeAsString", [this](std::string path, std::string text) {
     write(path, text);
   }).queue(queue_);
  d.asyncFunction("writeAsBytes", [this](std::string path, ScriptBytes bytes) {
     write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
   }).queue(queue_);
  d.asyncFunction("getInfo", [this](std::string path) { return getInfo(path); }).queue(queue_);
  d.asyncFunction("delete", [this](std::string path, std::optional<ScriptDictionary> options) {
     remove(path, option(options, "idempotent", "delete"));
   }).queue(queue_);
  d.asyncFunction("makeDirectory", [this](std::string path,
                                          std::optional<ScriptDictionary> options) {
     makeDirectory(path, option(options, "intermediates", "makeDirectory"));
   }).queue(queue_);
  d.asyncFunction("list", [this](std::string path) { return list(path); }).queue(queue_);
  d.asyncFunction("copy", [this](std::string from, std::string to) {
     copy(from, to);
   }).queue(queue_);
  d.asyncFunction("move", [this](std::string from, std::string to) {
     move(from, to);
   }).queue(queue_);
  return d;
}

void FileSystemCore::fail(FileSystemFailure failure, std::string reason) const {
  throw ModuleErrors(codePrefix_, kFileSystemErrors)(failure, std::move(reason));
}

void FileSystemCore::failWithErrno(int error, const char* whatFailed) const {
  switch (error) {
    case ENOENT:
      fail(FileSystemFailure::notFound, "No such file or directory");
    case EEXIST:
    case ENOTEMPTY:
      fail(FileSystemFailure::alreadyExists, "Something already exists at the destination");
    case ENOTDIR:
      fail(FileSystemFailure::notADirectory, "A part of the path is not a directory");
    case EISDIR:
      fail(FileSystemFailure::isADirectory, "The path names a directory");
    case ENAMETOOLONG:
      fail(FileSystemFailure::invalidPath, "The path is too long");
    case EACCES:
    case EPERM:
      fail(FileSystemFailure::io, std::string("Cannot ") + whatFailed + ": permission denied");
    case ENOSPC:
    case EDQUOT:
      fail(FileSystemFailure::io, std::string("Cannot ") + whatFailed + ": the disk is full");
    default:
      fail(FileSystemFailure::io, std::string("Cannot ") + whatFailed);
  }
}

bool FileSystemCore::option(const std::optional<ScriptDictionary>& options, const char* key,
                            const char* function) const {
  if (!options) return false;
  bool value = false;
  for (const auto& [name, entry] : *options) {
    if (name != key || !(entry.is<bool>() || entry.isNull()))
      throw ArgumentException(scriptName_ + "." + function + ": argument 2 must be {" + key +
                              "?: boolean}");
    value = entry.is<bool>() && entry.as<bool>();
  }
  return value;
}

const FileConfinement& FileSystemCore::confinement() {
  if (!confinement_ || !confinement_->rootsExist()) {
    auto& manager = NSFileManager::defaultManager();
    auto documents = manager.URLForDirectory(NSSearchPathDirectory::NSDocumentDirectory);
    auto caches = manager.URLForDirectory(NSSearchPathDirectory::NSCachesDirectory);
    if (!documents || !caches) fail(FileSystemFailure::io, "The app's directories are unavailable");
    confinement_ = std::make_unique<FileConfinement>(
        std::vector<std::filesystem::path>{documents->path(), caches->path()});
    if (!confinement_->rootsExist())
      fail(FileSystemFailure::io, "The app's directories are unavailable");
  }
  return *confinement_;
}

FileConfinement::Resolution FileSystemCore::resolve(const std::string& scriptPath,
                                                    FinalLink finalLink) {
  const auto& roots = confinement();
  const auto path = form_.toPath(scriptPath);
  if (!path) fail(FileSystemFailure::invalidPath, form_.invalidReason);
  auto resolution = roots.resolve(*path, finalLink);
  switch (resolution.status) {
    case FileConfinement::Status::inside:
      return resolution;
    case FileConfinement::Status::outside:
      fail(FileSystemFailure::outsideSandbox,
           "The path leads outside the app's documents and caches directories");
    case FileConfinement::Status::invalid:
      fail(FileSystemFailure::invalidPath, form_.invalidReason);
    case FileConfinement::Status::failed:
      failWithErrno(resolution.error, "reach the path");
  }
  fail(FileSystemFailure::io, "Cannot reach the path");
}

ScriptDictionary FileSystemCore::getDirectories() {
  const auto& roots = confinement();
  return {{"documentsDirectory", form_.fromDirectory(roots.root(kDocuments))},
          {"cachesDirectory", form_.fromDirectory(roots.root(kCaches))}};
}

ScriptBytes FileSystemCore::readAsBytes(const std::string& scriptPath) {
  const auto resolved = resolve(scriptPath, FinalLink::follow);
  if (!resolved.exists) fail(FileSystemFailure::notFound, "No such file");
  // O_NOFOLLOW: the resolved path holds no link, so one found now was put there since.
  // O_NONBLOCK: a pipe must not stall the queue; it is refused below anyway.
  FileDescriptor fd(::open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) failWithErrno(errno, "read the file");
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) failWithErrno(errno, "read the file");
  if (S_ISDIR(st.st_mode)) fail(FileSystemFailure::isADirectory, "The path names a directory");
  if (!S_ISREG(st.st_mode)) fail(FileSystemFailure::io, "Cannot read the file: not a regular file");
  ScriptBytes bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failWithErrno(errno, "read the file");
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

std::string FileSystemCore::readAsString(const std::string& scriptPath) {
  const ScriptBytes bytes = readAsBytes(scriptPath);
  std::string text(bytes.begin(), bytes.end());
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr))
    fail(FileSystemFailure::notText, "The file is not UTF-8 text");
  return text;
}

void FileSystemCore::write(const std::string& scriptPath, std::string_view data) {
  const auto resolved = resolve(scriptPath, FinalLink::follow);
  if (resolved.isRoot) fail(FileSystemFailure::isADirectory, "The path names a directory");
  if (auto error = writeFileAtomically(resolved.path, data))
    failWithErrno(error.value(), "write the file");
}

ScriptDictionary FileSystemCore::getInfo(const std::string& scriptPath) {
  const auto resolved = resolve(scriptPath, FinalLink::follow);
  struct stat st {};
  if (!resolved.exists || ::lstat(resolved.path.c_str(), &st) != 0) {
    if (resolved.exists && errno != ENOENT) failWithErrno(errno, "read the file's information");
    return {{"exists", false}, {"isDirectory", false}, {"size", 0}, {"modificationTime", nullptr}};
  }
  const bool isDirectory = S_ISDIR(st.st_mode);
  const double milliseconds = static_cast<double>(st.st_mtim.tv_sec) * 1000.0 +
                              static_cast<double>(st.st_mtim.tv_nsec) / 1e6;
  return {{"exists", true},
          {"isDirectory", isDirectory},
          {"size", isDirectory ? std::int64_t{0} : static_cast<std::int64_t>(st.st_size)},
          {"modificationTime", milliseconds}};
}

void FileSystemCore::remove(const std::string& scriptPath, bool idempotent) {
  // A link is removed itself, wherever it points.
  const auto resolved = resolve(scriptPath, FinalLink::keep);
  if (resolved.isRoot)
    fail(FileSystemFailure::invalidPath, "The documents and caches directories cannot be deleted");
  if (!resolved.exists) {
    if (idempotent) return;
    fail(FileSystemFailure::notFound, "No such file or directory");
  }
  std::error_code ec;
  std::filesystem::remove_all(resolved.path, ec);
  if (ec) failWithErrno(ec.value(), "delete");
}

void FileSystemCore::makeDirectory(const std::string& scriptPath, bool intermediates) {
  const auto resolved = resolve(scriptPath, FinalLink::follow);
  if (resolved.exists) {
    std::error_code ec;
    if (intermediates && std::filesystem::is_directory(resolved.path, ec)) return;
    fail(FileSystemFailure::alreadyExists, "Something already exists at the path");
  }
  if (intermediates) {
    std::error_code ec;
    std::filesystem::create_directories(resolved.path, ec);
    if (ec) failWithErrno(ec.value(), "make the directory");
    return;
  }
  if (::mkdir(resolved.path.c_str(), 0755) != 0) failWithErrno(errno, "make the directory");
}

ScriptArray FileSystemCore::list(const std::string& scriptPath) {
  const auto resolved = resolve(scriptPath, FinalLink::follow);
  if (!resolved.exists) fail(FileSystemFailure::notFound, "No such directory");
  std::error_code ec;
  if (!std::filesystem::is_directory(resolved.path, ec))
    fail(FileSystemFailure::notADirectory, "The path does not name a directory");
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(resolved.path, ec), end; !ec && it != end;
       it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) failWithErrno(ec.value(), "list the directory");
  std::sort(names.begin(), names.end());
  return ScriptArray(names.begin(), names.end());
}

void FileSystemCore::copy(const std::string& fromScriptPath, const std::string& toScriptPath) {
  const auto from = resolve(fromScriptPath, FinalLink::follow);
  // A destination is never followed: whatever is there, a link included, is in the way.
  const auto to = resolve(toScriptPath, FinalLink::keep);
  if (!from.exists) fail(FileSystemFailure::notFound, "No such file or directory to copy");
  if (to.exists)
    fail(FileSystemFailure::alreadyExists, "Something already exists at the destination");
  copyResolved(from.path, to.path);
}

void FileSystemCore::copyResolved(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) failWithErrno(errno, "copy");
  const bool isDirectory = S_ISDIR(st.st_mode);
  if (!isDirectory && !S_ISREG(st.st_mode))
    fail(FileSystemFailure::io, "Cannot copy: not a regular file or directory");
  if (isDirectory && isWithin(to, from))
    fail(FileSystemFailure::invalidPath, "A directory cannot be copied into itself");

  // Built under a hidden name beside the destination and renamed into place whole, so a copy
  // that fails halfway leaves nothing behind.
  std::string temporary = hiddenTemporaryTemplate(to);
  if (isDirectory) {
    if (!::mkdtemp(temporary.data())) failWithErrno(errno, "copy");
  } else {
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) failWithErrno(errno, "copy");
    ::close(fd);
  }
  std::error_code ec;
  // Links inside a copied directory are copied as links: they are confined again on every use.
  std::filesystem::copy(from, temporary,
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::copy_symlinks |
                            std::filesystem::copy_options::overwrite_existing,
                        ec);
  if (!ec && ::chmod(temporary.c_str(), st.st_mode & 07777) != 0)
    ec = {errno, std::generic_category()};
  const int error = ec ? ec.value() : renameNoReplace(temporary, to);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
    failWithErrno(error, "copy");
  }
}

void FileSystemCore::move(const std::string& fromScriptPath, const std::string& toScriptPath) {
  // A link is moved itself, as the name it is.
  const auto from = resolve(fromScriptPath, FinalLink::keep);
  const auto to = resolve(toScriptPath, FinalLink::keep);
  if (from.isRoot)
    fail(FileSystemFailure::invalidPath, "The documents and caches directories cannot be moved");
  if (!from.exists) fail(FileSystemFailure::notFound, "No such file or directory to move");
  if (to.exists)
    fail(FileSystemFailure::alreadyExists, "Something already exists at the destination");
  const int error = renameNoReplace(from.path, to.path);
  if (error == 0) return;
  if (error == EINVAL)
    fail(FileSystemFailure::invalidPath, "A directory cannot be moved into itself");
  if (error != EXDEV) failWithErrno(error, "move");
  // The two directories sit on different disks: copy whole, then let the original go.
  copyResolved(from.path, to.path);
  std::error_code ec;
  std::filesystem::remove_all(from.path, ec);
  if (ec) failWithErrno(ec.value(), "move");
}

}  // namespace orvanta
