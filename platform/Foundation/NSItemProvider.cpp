#include "Foundation/NSItemProvider.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "Foundation/FileDescriptor.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/RegularFileOpen.h"
#include "UniformTypeIdentifiers/UTType.h"

namespace {

namespace fs = std::filesystem;

constexpr long kUserCancelled = 3072;
constexpr long kFileReadUnknown = 256;
constexpr long kUnavailableCoercion = -1000;

// The load threads still running or not yet joined. Joined when the process ends, so that no load
// outlives the objects its completion reaches; finished ones are joined as new ones start.
class LoadThreads {
 public:
  static LoadThreads& shared() {
    static LoadThreads threads;
    return threads;
  }
  ~LoadThreads() {
    std::lock_guard lock(mutex_);
    for (auto& entry : threads_)
      if (entry.thread.joinable()) entry.thread.join();
  }
  void start(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    // An entry whose flag is set has finished its work, so the join waits at most for the thread
    // to exit. Without this sweep, finished threads would pile up until the process ends.
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
    // The thread and its list entry share ownership of the flag, and the thread sets it last,
    // after the work has returned.
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back({std::thread([work = std::move(work), done] {
                          work();
                          done->store(true);
                        }),
                        done});
  }

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;  // guards threads_
  std::list<Entry> threads_;
};

NSError cancelledError() {
  return NSError::errorWithDomain(NSCocoaErrorDomain, kUserCancelled,
                                  "The operation was cancelled.");
}

NSError copyError() {
  return NSError::errorWithDomain(NSCocoaErrorDomain, kFileReadUnknown,
                                  "The file couldn't be opened.");
}

// The copy's folder, removed with what it holds however the load ends, once the completion has
// run.
struct RemovedFolder {
  explicit RemovedFolder(fs::path path) : path(std::move(path)) {}
  ~RemovedFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  RemovedFolder(const RemovedFolder&) = delete;
  RemovedFolder& operator=(const RemovedFolder&) = delete;
  const fs::path path;
};

enum class CopyOutcome { copied, cancelled, failed };

// Copies a regular file's bytes, looking at the progress between chunks so that a cancel ends a
// large copy quickly. The kernel moves the bytes where it can, so they are not carried through a
// buffer here; where it cannot (some file systems, older kernels across file systems), they are.
CopyOutcome copyContents(const fs::path& from, const fs::path& to, NSProgress& progress) {
  // The file may have become a pipe since it was picked: such a copy fails rather than waits.
  auto opening = openRegularFileForReading(from);
  if (opening.status != RegularFileOpening::Status::opened) return CopyOutcome::failed;
  const int source = opening.file.get();
  FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) return CopyOutcome::failed;
  constexpr std::size_t kChunk = 1 << 20;
  std::vector<char> buffer;
  bool inKernel = true;
  std::int64_t copied = 0;
  for (;;) {
    if (progress.isCancelled()) return CopyOutcome::cancelled;
    ssize_t n;
    if (inKernel) {
      n = ::copy_file_range(source, nullptr, out.get(), nullptr, kChunk, 0);
      if (n < 0 && errno == EINTR) continue;
      // Refused before a byte moved, or an end at once that a file reporting no size may give
      // falsely: the same bytes through the buffer instead.
      if (copied == 0 && (n == 0 || (n < 0 && (errno == EXDEV || errno == ENOSYS ||
                                               errno == EOPNOTSUPP || errno == EINVAL)))) {
        inKernel = false;
        buffer.resize(kChunk);
        continue;
      }
      if (n < 0) return CopyOutcome::failed;
      if (n == 0) break;
    } else {
      n = ::read(source, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return CopyOutcome::failed;
      if (n == 0) break;
      for (ssize_t written = 0; written < n;) {
        const ssize_t w = ::write(out.get(), buffer.data() + written, n - written);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return CopyOutcome::failed;
        written += w;
      }
    }
    copied += n;
    progress.setCompletedUnitCount(copied);
  }
  return ::close(out.release()) == 0 ? CopyOutcome::copied : CopyOutcome::failed;
}

// A link is copied as a link and a directory with what it holds, as the file manager copies
// items. A pipe, a device or a socket is not copied: reading one may wait forever.
CopyOutcome copyItem(const fs::path& from, const fs::path& to, NSProgress& progress) {
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return CopyOutcome::failed;
  if (S_ISREG(info.st_mode)) return copyContents(from, to, progress);
  if (!S_ISLNK(info.st_mode) && !S_ISDIR(info.st_mode)) return CopyOutcome::failed;
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::copy_symlinks | fs::copy_options::recursive, ec);
  return ec ? CopyOutcome::failed : CopyOutcome::copied;
}

}  // namespace

NSItemProvider::NSItemProvider(std::shared_ptr<NSURL> fileURL,
                               std::vector<std::string> typeIdentifiers)
    : fileURL_(std::move(fileURL)), typeIdentifiers_(std::move(typeIdentifiers)) {}

std::shared_ptr<NSItemProvider> NSItemProvider::initWithContentsOfURL(
    const std::shared_ptr<NSURL>& url) {
  std::vector<std::string> types;
  if (url && url->isFileURL())
    if (auto type = UTType::typeOfContentsOfFile(url->path())) types.push_back(type->identifier());
  return std::make_shared<NSItemProvider>(url, std::move(types));
}

// An identifier that UTType does not know can still match, but only by being equal to a registered
// one.
bool NSItemProvider::hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const {
  const auto wanted = UTType::typeWithIdentifier(typeIdentifier);
  for (const auto& registered : typeIdentifiers_) {
    if (registered == typeIdentifier) return true;
    const auto type = UTType::typeWithIdentifier(registered);
    if (type && wanted && type->conformsToType(*wanted)) return true;
  }
  return false;
}

std::shared_ptr<NSProgress> NSItemProvider::loadFileRepresentationForTypeIdentifier(
    const std::string& typeIdentifier, FileRepresentationCompletion completion) const {
  auto progress = NSProgress::progressWithTotalUnitCount(1);
  const bool available =
      fileURL_ && fileURL_->isFileURL() && hasItemConformingToTypeIdentifier(typeIdentifier);
  struct stat info {};
  if (available && ::lstat(fileURL_->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
    progress->setTotalUnitCount(std::max<std::int64_t>(1, info.st_size));

  const fs::path source = available ? fs::path(fileURL_->path()) : fs::path();
  LoadThreads::shared().start([source, available, progress, completion = std::move(completion)] {
    if (!available) {
      completion(nullptr,
                 NSError::errorWithDomain(NSItemProviderErrorDomain, kUnavailableCoercion,
                                          "Cannot load representation of the requested type."));
      return;
    }
    if (progress->isCancelled()) {
      completion(nullptr, cancelledError());
      return;
    }
    // In the app's own temporary folder, inside its container, as on the device.
    const std::string temporary = NSTemporaryDirectory();
    std::string folderTemplate = temporary + ".NSItemProvider-XXXXXX";
    if (temporary.empty() || !::mkdtemp(folderTemplate.data())) {
      completion(nullptr, copyError());
      return;
    }
    const RemovedFolder folder(folderTemplate);
    const fs::path copy = folder.path / source.filename();
    const CopyOutcome outcome = copyItem(source, copy, *progress);
    if (outcome != CopyOutcome::copied || progress->isCancelled()) {
      completion(nullptr, outcome == CopyOutcome::failed ? copyError() : cancelledError());
      return;
    }
    progress->setCompletedUnitCount(progress->totalUnitCount());
    completion(NSURL::fileURLWithPath(copy.string()), std::nullopt);
  });
  return progress;
}
