/*
 * Gives scripts file operations confined to the app's documents and caches directories. Every
 * script path goes through resolve(), which turns it into a root and a real path inside it; the
 * operation then opens that path again beneath a descriptor held on the root, so a link swapped in
 * after the check cannot lead it elsewhere. The helpers at the top work on open folders and names
 * and return 0 or an errno, which the methods turn into script errors by throwing from fail() or
 * failWithErrno(). The cached roots have no lock of their own: all script functions run on the one
 * queue_.
 */
#include "modules/shared/FileSystemCore/FileSystemCore.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "Foundation/AtomicFileWrite.h"
#include "Foundation/FileDescriptor.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/OpenBeneath.h"
#include "ModuleBridge/ModuleErrors.h"
#include "ModuleBridge/RuntimeName.h"

namespace orvanta {

namespace {

using FinalLink = FileConfinement::FinalLink;

// Positions of the two roots, which must match the order in which confinement() hands them to
// FileConfinement and opens rootFolders_.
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
    {FileSystemFailure::tooLarge, "TOO_LARGE", "The file is larger than a script can read at once"},
    {FileSystemFailure::io, "IO", "The file system failed"},
};
// Each module makes the errors under its own prefix; the table is checked once, here.
static_assert((ModuleErrors("ERR_FILE_SYSTEM", kFileSystemErrors), true));

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lowercase(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A rename that never replaces what is already at `to`. Returns 0 or the errno.
int renameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (error != ENOSYS && error != EINVAL) return error;
  // A file system without no-replace renames (EINVAL is also a folder moved into itself, which the
  // plain rename reports again).
  struct stat st {};
  // The plain rename would replace an existing file, so the name is looked up first.
  // AT_SYMLINK_NOFOLLOW makes a dangling link count as something there.
  if (::fstatat(toFolder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0 ? 0 : errno;
}

// The names in an open directory, "." and ".." left out. Returns 0 or the errno.
int namesIn(int folder, std::vector<std::string>& names) {
  // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a duplicate
  // and the caller's `folder` stays open. The duplicate shares its read position with the
  // original, hence the rewind below: without it, a folder already read once would look empty.
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
  if (!dir) {
    const int error = errno;
    if (copy >= 0) ::close(copy);
    return error;
  }
  ::rewinddir(dir);
  // readdir returns null both at the end and on failure; only an errno that was cleared beforehand
  // tells the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Saved before closedir, which may overwrite it.
  const int error = errno;
  ::closedir(dir);
  return error;
}

// Removes `name` in `folder` and, for a directory, everything in it; links are removed, never
// followed. Returns 0 or the errno.
int removeAt(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
  // The name may have changed since the look above. With O_NOFOLLOW and O_DIRECTORY a link that
  // took the folder's place makes the open fail instead of leading the removal into its target.
  FileDescriptor dir(
      ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) return errno;
  std::vector<std::string> names;
  if (int error = namesIn(dir.get(), names)) return error;
  // Depth first, since a directory can be unlinked only when empty. A child that is already gone
  // (ENOENT) is what was wanted, so it does not stop the rest.
  for (const auto& child : names)
    if (int error = removeAt(dir.get(), child); error && error != ENOENT) return error;
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Copies from the current position of `from` to its end, through a fixed buffer, so the size of
// the file does not matter. Returns 0 or the errno.
int copyBytes(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    // A write may take less than it was offered. If 65536 bytes were read and the first write
    // takes 40000, the next starts at offset 40000 with the remaining 25536.
    for (ssize_t done = 0; done < n;) {
      const ssize_t written = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return errno;
      done += written;
    }
  }
}

// Copies the open file or directory `source` (whose status is `st`) to the new name `name` in
// `folder`. Links inside a directory are copied as links: they are confined again on every use.
// Returns 0 or the errno; what was made is left for the caller to remove.
int copyTreeAt(int source, const struct stat& st, int folder, const std::string& name) {
  if (S_ISREG(st.st_mode)) {
    // O_EXCL means an existing name is never written over; it comes back as EEXIST, which
    // copyResolved() answers with another name. The file is readable by the user alone until its
    // bytes are in and fchmod gives it the source's mode, which, unlike a mode passed to openat,
    // is not cut down by the umask.
    FileDescriptor target(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target.valid()) return errno;
    if (int error = copyBytes(source, target.get())) return error;
    return ::fchmod(target.get(), st.st_mode & 07777) == 0 ? 0 : errno;
  }
  // Pipes, sockets and devices have no contents to copy, and one of them anywhere in a tree fails
  // the whole copy.
  if (!S_ISDIR(st.st_mode)) return ENOTSUP;
  // Starts as 0700 whatever the source has: a read-only folder (0500, say) copied with its own
  // mode at once could not be filled. The real mode is set after the last child.
  if (::mkdirat(folder, name.c_str(), 0700) != 0) return errno;
  FileDescriptor target(
      ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!target.valid()) return errno;
  std::vector<std::string> names;
  if (int error = namesIn(source, names)) return error;
  for (const auto& child : names) {
    struct stat childStat {};
    if (::fstatat(source, child.c_str(), &childStat, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISLNK(childStat.st_mode)) {
      // For a link, st_size is the length of its target, and readlinkat adds no terminator. A
      // target "a/b" gives a buffer of 4 and n = 3; the resize then cuts the string to exactly the
      // target.
      std::string link(static_cast<std::size_t>(childStat.st_size) + 1, '\0');
      const ssize_t n = ::readlinkat(source, child.c_str(), link.data(), link.size());
      if (n < 0) return errno;
      link.resize(static_cast<std::size_t>(n));
      if (::symlinkat(link.c_str(), target.get(), child.c_str()) != 0) return errno;
      continue;
    }
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer, and O_NOFOLLOW fails if the
    // child has become a link since fstatat.
    FileDescriptor childSource(
        ::openat(source, child.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!childSource.valid()) return errno;
    // Each level of nesting keeps its source and target folders open until its children are done,
    // so the depth of a tree costs descriptors as well as stack.
    if (int error = copyTreeAt(childSource.get(), childStat, target.get(), child)) return error;
  }
  return ::fchmod(target.get(), st.st_mode & 07777) == 0 ? 0 : errno;
}

// Compares whole components, not characters: /a/bc is not within /a/b, while /a/b/c is. A path
// counts as within itself. Both paths must already be resolved, as nothing is normalized here.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return false;
  return true;
}

}  // namespace

// The later initializers read the member scriptName_, since the parameter has been moved from; the
// class must therefore declare scriptName_ before codePrefix_ and queue_. A script name of "Files"
// gives the queue label net.orvanta.files.io.
FileSystemCore::FileSystemCore(std::string scriptName, PathForm form)
    : scriptName_(std::move(scriptName)),
      codePrefix_("ERR_" + upperSnakeCase(scriptName_)),
      form_(std::move(form)),
      queue_(DispatchQueue::make("net.orvanta." + lowercase(scriptName_) + ".io",
                                 DispatchQoS::userInitiated)) {}

// Binds each script function to its method, all on queue_, because they block on the disk and
// share confinement_ and rootFolders_. The lambdas hold a bare `this`, so the object must outlive
// any call still queued.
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
     // A view, not a copy: `bytes` belongs to this call and lives until write() has returned.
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

// Always throws. Callers count on that and carry on after it as if the failed condition were
// excluded.
void FileSystemCore::fail(FileSystemFailure failure, std::string reason) const {
  throw ModuleErrors(codePrefix_, kFileSystemErrors)(failure, std::move(reason));
}

// Maps an errno to a script error; the cases need no break because fail() throws. `whatFailed`
// completes a sentence that starts with "Cannot", so it must be a bare verb phrase such as "read
// the file". Callers must pass errno before another system call can change it.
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
    // What the descriptor walk meets when a link has taken the place of a folder or file on the
    // path since it was resolved.
    case ELOOP:
    case EXDEV:
      fail(FileSystemFailure::outsideSandbox,
           "The path leads outside the app's documents and caches directories");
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

// Reads the one boolean option a function knows. With the key "idempotent", {idempotent: true}
// gives true; no options, an empty dictionary or a null value give false; any other name, or a
// value of another type, throws, so a misspelt option is not silently ignored.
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

// The roots, looked up on first use and again whenever they no longer exist on disk. The methods
// that use rootFolders_ or beneathRoot() rely on resolve() having come through here first.
const FileConfinement& FileSystemCore::confinement() {
  if (!confinement_ || !confinement_->rootsExist()) {
    auto& manager = NSFileManager::defaultManager();
    auto documents = manager.URLForDirectory(NSSearchPathDirectory::NSDocumentDirectory);
    auto caches = manager.URLForDirectory(NSSearchPathDirectory::NSCachesDirectory);
    if (!documents || !caches) fail(FileSystemFailure::io, "The app's directories are unavailable");
    auto confinement = std::make_unique<FileConfinement>(
        std::vector<std::filesystem::path>{documents->path(), caches->path()});
    if (!confinement->rootsExist())
      fail(FileSystemFailure::io, "The app's directories are unavailable");
    // Held open from here on: every path is then opened beneath these very folders.
    std::vector<FileDescriptor> folders;
    const FileDescriptor top(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The descriptors go in at the same index as their root, so Resolution::root selects from
    // both.
    for (std::size_t i = 0; i < 2; ++i) {
      folders.push_back(openBeneath(top.get(), confinement->root(i).relative_path().string(),
                                    O_RDONLY | O_DIRECTORY));
      if (!folders.back().valid())
        fail(FileSystemFailure::io, "The app's directories are unavailable");
    }
    // Both members are replaced only after everything has succeeded; a failure above leaves the
    // earlier pair as it was, never one new and one old.
    confinement_ = std::move(confinement);
    rootFolders_ = std::move(folders);
  }
  return *confinement_;
}

// The path relative to its root, as openBeneath() takes it: for the root /d/Documents,
// /d/Documents/x/y becomes "x/y". The root itself compares as "." and becomes the empty string.
std::string FileSystemCore::beneathRoot(const FileConfinement::Resolution& resolved) const {
  const auto relative = resolved.path.lexically_relative(confinement_->root(resolved.root));
  return relative == "." ? std::string() : relative.string();
}

FileDescriptor FileSystemCore::openResolved(const FileConfinement::Resolution& resolved, int flags,
                                            const char* whatFailed) const {
  FileDescriptor fd =
      openBeneath(rootFolders_.at(resolved.root).get(), beneathRoot(resolved), flags);
  if (!fd.valid()) failWithErrno(errno, whatFailed);
  return fd;
}

// Opens the folder that holds the resolved path and puts the last component in `name`. Creating,
// renaming and removing all act on this pair, so the folder cannot be exchanged between the check
// and the act.
FileDescriptor FileSystemCore::openFolderOf(const FileConfinement::Resolution& resolved,
                                            std::string& name, const char* whatFailed) const {
  FileDescriptor fd =
      openParentBeneath(rootFolders_.at(resolved.root).get(), beneathRoot(resolved), name);
  if (!fd.valid()) failWithErrno(errno, whatFailed);
  return fd;
}

// Turns a script's path into a place inside one of the roots, or throws. The result may name
// something that does not exist yet; callers check `exists` and `isRoot` themselves. `finalLink`
// decides whether a link in the last position is followed to its target or kept as the thing
// meant.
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
  // Reached only for a status that none of the cases above covers.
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
  // O_NONBLOCK: a pipe must not stall the queue; it is refused below anyway.
  const FileDescriptor fd = openResolved(resolved, O_RDONLY | O_NONBLOCK, "read the file");
  // Type and size are asked of the open descriptor, not of the path, so they describe the very
  // file that is read below.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) failWithErrno(errno, "read the file");
  if (S_ISDIR(st.st_mode)) fail(FileSystemFailure::isADirectory, "The path names a directory");
  if (!S_ISREG(st.st_mode)) fail(FileSystemFailure::io, "Cannot read the file: not a regular file");
  const auto tooLarge = [this] {
    fail(FileSystemFailure::tooLarge, "The file is larger than the " +
                                          std::to_string(kMaxScriptValueBytes >> 20) +
                                          " MiB a script can read at once");
  };
  // Checked before the reserve, which would otherwise ask for as much memory as the file claims to
  // need.
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxScriptValueBytes) tooLarge();
  ScriptBytes bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failWithErrno(errno, "read the file");
    if (n == 0) return bytes;
    // It may have grown since fstat.
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxScriptValueBytes) tooLarge();
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

std::string FileSystemCore::readAsString(const std::string& scriptPath) {
  const ScriptBytes bytes = readAsBytes(scriptPath);
  std::string text(bytes.begin(), bytes.end());
  // Validation covers the full length and also refuses NUL bytes, so a file holding one fails as
  // NOT_TEXT even if the rest is plain ASCII. An empty file passes and gives an empty string.
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr))
    fail(FileSystemFailure::notText, "The file is not UTF-8 text");
  return text;
}

// Replaces the whole contents or creates the file. An existing link is followed first, so its
// target inside the roots is written and the link stays.
void FileSystemCore::write(const std::string& scriptPath, std::string_view data) {
  const auto resolved = resolve(scriptPath, FinalLink::follow);
  // A root has no name within a parent folder that could be written to, so it is refused before
  // openFolderOf().
  if (resolved.isRoot) fail(FileSystemFailure::isADirectory, "The path names a directory");
  std::string name;
  const FileDescriptor folder = openFolderOf(resolved, name, "write the file");
  if (auto error = writeFileAtomicallyAt(folder.get(), name, data))
    failWithErrno(error.value(), "write the file");
}

// A missing path is an answer here, not an error: the script gets exists: false with the other
// fields at neutral values.
ScriptDictionary FileSystemCore::getInfo(const std::string& scriptPath) {
  const auto resolved = resolve(scriptPath, FinalLink::follow);
  struct stat st {};
  if (!resolved.exists || statResolved(resolved, st) != 0) {
    // ENOENT means the file went away after it was resolved, which is reported like a file that
    // was never there. Other errors are real failures and throw.
    if (resolved.exists && errno != ENOENT) failWithErrno(errno, "read the file's information");
    return {{"exists", false}, {"isDirectory", false}, {"size", 0}, {"modificationTime", nullptr}};
  }
  const bool isDirectory = S_ISDIR(st.st_mode);
  // Milliseconds since the epoch, with the fraction kept: 1 second and 500000000 nanoseconds give
  // 1500.0.
  const double milliseconds = static_cast<double>(st.st_mtim.tv_sec) * 1000.0 +
                              static_cast<double>(st.st_mtim.tv_nsec) / 1e6;
  return {{"exists", true},
          {"isDirectory", isDirectory},
          {"size", isDirectory ? std::int64_t{0} : static_cast<std::int64_t>(st.st_size)},
          {"modificationTime", milliseconds}};
}

// Returns 0, or -1 with the reason in errno, so that getInfo() can tell a vanished file from a
// failure where openFolderOf() would throw. For a root the name comes back empty and the folder
// itself is what is asked about.
int FileSystemCore::statResolved(const FileConfinement::Resolution& resolved,
                                 struct stat& st) const {
  std::string name;
  const FileDescriptor folder =
      openParentBeneath(rootFolders_.at(resolved.root).get(), beneathRoot(resolved), name);
  if (!folder.valid()) return -1;
  return name.empty() ? ::fstat(folder.get(), &st)
                      : ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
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
  std::string name;
  const FileDescriptor folder = openFolderOf(resolved, name, "delete");
  if (const int error = removeAt(folder.get(), name)) {
    // Something else removed it between the resolve and the unlink; an idempotent call takes that
    // as done.
    if (error == ENOENT && idempotent) return;
    failWithErrno(error, "delete");
  }
}

// Without `intermediates` the parent must exist and the name must be free. With it, missing
// parents are made too, and a directory that is already there counts as success, while a file in
// that place is still refused.
void FileSystemCore::makeDirectory(const std::string& scriptPath, bool intermediates) {
  const auto resolved = resolve(scriptPath, FinalLink::follow);
  if (resolved.exists) {
    struct stat st {};
    if (intermediates && statResolved(resolved, st) == 0 && S_ISDIR(st.st_mode)) return;
    fail(FileSystemFailure::alreadyExists, "Something already exists at the path");
  }
  if (!intermediates) {
    std::string name;
    const FileDescriptor folder = openFolderOf(resolved, name, "make the directory");
    if (::mkdirat(folder.get(), name.c_str(), 0755) != 0)
      failWithErrno(errno, "make the directory");
    return;
  }
  // Made and entered one folder at a time, so no step can be a link put there meanwhile.
  FileDescriptor folder =
      openBeneath(rootFolders_.at(resolved.root).get(), "", O_RDONLY | O_DIRECTORY);
  if (!folder.valid()) failWithErrno(errno, "make the directory");
  for (const auto& part : std::filesystem::path(beneathRoot(resolved))) {
    const std::string name = part.string();
    // An existing part is fine: for "a/b/c" with "a" present, the first mkdirat gives EEXIST and
    // the walk enters "a", then makes "b" and "c". If the existing part is a file, the open below
    // fails because of O_DIRECTORY.
    if (::mkdirat(folder.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
      failWithErrno(errno, "make the directory");
    FileDescriptor next = openBeneath(folder.get(), name, O_RDONLY | O_DIRECTORY);
    if (!next.valid()) failWithErrno(errno, "make the directory");
    folder = std::move(next);
  }
}

ScriptArray FileSystemCore::list(const std::string& scriptPath) {
  const auto resolved = resolve(scriptPath, FinalLink::follow);
  if (!resolved.exists) fail(FileSystemFailure::notFound, "No such directory");
  FileDescriptor folder = openBeneath(rootFolders_.at(resolved.root).get(), beneathRoot(resolved),
                                      O_RDONLY | O_DIRECTORY);
  if (!folder.valid()) {
    if (errno == ENOTDIR)
      fail(FileSystemFailure::notADirectory, "The path does not name a directory");
    failWithErrno(errno, "list the directory");
  }
  std::vector<std::string> names;
  if (const int error = namesIn(folder.get(), names)) failWithErrno(error, "list the directory");
  // readdir gives names in no set order; sorting makes the result repeatable. The order is by
  // bytes, so "B" comes before "a".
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
  copyResolved(from, to);
}

// The shared work of copy() and of a move between disks. The caller has already checked that
// `from` exists and that `to` was free.
void FileSystemCore::copyResolved(const FileConfinement::Resolution& from,
                                  const FileConfinement::Resolution& to) {
  // Opened without blocking, so a pipe cannot hold up the queue before the type check refuses it.
  const FileDescriptor source = openResolved(from, O_RDONLY | O_NONBLOCK, "copy");
  struct stat st {};
  if (::fstat(source.get(), &st) != 0) failWithErrno(errno, "copy");
  const bool isDirectory = S_ISDIR(st.st_mode);
  if (!isDirectory && !S_ISREG(st.st_mode))
    fail(FileSystemFailure::io, "Cannot copy: not a regular file or directory");
  // The copy would otherwise find its own output while walking the source: copying "a" to "a/b"
  // builds the new tree inside "a".
  if (isDirectory && isWithin(to.path, from.path))
    fail(FileSystemFailure::invalidPath, "A directory cannot be copied into itself");

  // Built under a hidden name beside the destination and renamed into place whole, so a copy
  // that fails halfway leaves nothing behind.
  std::string name;
  const FileDescriptor folder = openFolderOf(to, name, "copy");
  std::string temporary;
  int error = EEXIST;
  // EEXIST says the temporary name is taken, so another is tried, up to 100 times. Any other error
  // ends the loop after the partial copy is removed.
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temporary = hiddenTemporaryName(name);
    error = copyTreeAt(source.get(), st, folder.get(), temporary);
    if (error && error != EEXIST) removeAt(folder.get(), temporary);
  }
  // The no-replace rename settles the race with whatever has appeared at the destination since the
  // caller looked: that stays untouched and the copy fails with EEXIST.
  if (!error) error = renameNoReplace(folder.get(), temporary, folder.get(), name);
  if (error) {
    removeAt(folder.get(), temporary);
    failWithErrno(error, "copy");
  }
}

// Tries a plain rename first, which moves a whole tree in one step, and copies only if the kernel
// reports that the two folders lie on different file systems.
void FileSystemCore::move(const std::string& fromScriptPath, const std::string& toScriptPath) {
  // A link is moved itself, as the name it is.
  const auto from = resolve(fromScriptPath, FinalLink::keep);
  const auto to = resolve(toScriptPath, FinalLink::keep);
  if (from.isRoot)
    fail(FileSystemFailure::invalidPath, "The documents and caches directories cannot be moved");
  if (!from.exists) fail(FileSystemFailure::notFound, "No such file or directory to move");
  if (to.exists)
    fail(FileSystemFailure::alreadyExists, "Something already exists at the destination");
  std::string fromName, toName;
  const FileDescriptor fromFolder = openFolderOf(from, fromName, "move");
  const FileDescriptor toFolder = openFolderOf(to, toName, "move");
  const int error = renameNoReplace(fromFolder.get(), fromName, toFolder.get(), toName);
  if (error == 0) return;
  // Handled here because failWithErrno() has no case for EINVAL and would report only a general IO
  // failure.
  if (error == EINVAL)
    fail(FileSystemFailure::invalidPath, "A directory cannot be moved into itself");
  if (error != EXDEV) failWithErrno(error, "move");
  // The two directories sit on different disks: copy whole, then let the original go.
  copyResolved(from, to);
  // Runs only once the copy stands complete under its final name, so a failure at any point leaves
  // at least one whole version. If the removal itself fails, the script gets an error although the
  // copy exists.
  if (const int removed = removeAt(fromFolder.get(), fromName)) failWithErrno(removed, "move");
}

}  // namespace orvanta
