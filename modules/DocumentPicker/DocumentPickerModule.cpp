#include "modules/DocumentPicker/DocumentPickerModule.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "Foundation/AtomicFileWrite.h"
#include "Foundation/FileConfinement.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUUID.h"
#include "ModuleBridge/AppContext.h"
#include "ModuleBridge/ModuleErrors.h"
#include "UIKit/UIDocumentPickerViewController.h"

namespace orvanta {

namespace {

// Every failure of the module. The messages name no path: the picked file's place says something
// about the person who picked it.
enum class DocumentPickerFailure {
  copy,
  invalidName,
  read,
  notAFile,
  inProgress,
  noViewController,
  notPresented
};

constexpr ModuleErrorCase<DocumentPickerFailure> kDocumentPickerErrors[] = {
    {DocumentPickerFailure::copy, "COPY", "Cannot copy the picked file into the caches directory"},
    {DocumentPickerFailure::invalidName, "INVALID_NAME",
     "The picked file's name cannot be used for its copy"},
    {DocumentPickerFailure::read, "READ", "Cannot read the picked file"},
    {DocumentPickerFailure::notAFile, "NOT_A_FILE", "The picked item is not a file"},
    {DocumentPickerFailure::inProgress, "IN_PROGRESS", "A document picker is already open"},
    {DocumentPickerFailure::noViewController, "NO_VIEW_CONTROLLER",
     "No view controller is on screen to present the picker from"},
    {DocumentPickerFailure::notPresented, "NOT_PRESENTED",
     "The document picker cannot be shown now"},
};
constexpr ModuleErrors documentPickerError("ERR_DOCUMENT_PICKER", kDocumentPickerErrors);

namespace fs = std::filesystem;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failed close (the last chance for a write error) can be seen.
  bool reset() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A MIME type's halves are tokens in the sense of RFC 2045; "*" stands for any.
bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f ||
        std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

bool isMimeType(const std::string& text) {
  const auto slash = text.find('/');
  if (slash == std::string::npos) return false;
  const std::string_view type(text.data(), slash);
  const std::string_view subtype(text.data() + slash + 1, text.size() - slash - 1);
  if (type == "*") return subtype == "*";
  return isToken(type) && (subtype == "*" || isToken(subtype));
}

// Null or absent offers every file. Throws ArgumentException for anything but a MIME type or a
// non-empty array of them.
std::vector<std::string> contentTypesFrom(const std::optional<ScriptValue>& types) {
  if (!types) return {"*/*"};
  std::vector<std::string> list;
  bool ok = true;
  if (types->is<std::string>()) {
    list.push_back(types->as<std::string>());
  } else if (types->is<ScriptArray>()) {
    for (const auto& entry : types->as<ScriptArray>()) {
      ok = ok && entry.is<std::string>();
      if (ok) list.push_back(entry.as<std::string>());
    }
  } else {
    ok = false;
  }
  for (const auto& type : list) ok = ok && isMimeType(type);
  if (!ok || list.empty())
    throw ArgumentException(
        "DocumentPicker.getDocument: argument 1 must be a MIME type or a non-empty array of them");
  return list;
}

// A name the copy can carry: one path component, valid UTF-8 so that the script can read it.
bool isUsableName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= NAME_MAX &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
         g_utf8_validate_len(name.data(), name.size(), nullptr);
}

[[noreturn]] void failCopy() {
  throw documentPickerError(DocumentPickerFailure::copy);
}

// Copies what `in` reads to `target`, which appears whole or not at all. Returns the bytes
// copied.
std::int64_t copyContents(int in, const fs::path& target) {
  std::int64_t total = 0;
  if (writeFileAtomically(target, in, total)) failCopy();
  return total;
}

// Runs on the module's copy queue.
ScriptDictionary copyIntoCaches(const std::string& sourcePath) {
  const std::string name = fs::path(sourcePath).filename().string();
  if (!isUsableName(name)) throw documentPickerError(DocumentPickerFailure::invalidName);
  // Only ever read: the person's own file stays as it was. O_NONBLOCK keeps a pipe from stalling
  // the queue; it is refused below.
  FileDescriptor in(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (in.get() < 0) throw documentPickerError(DocumentPickerFailure::read);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
    throw documentPickerError(DocumentPickerFailure::notAFile);

  auto caches =
      NSFileManager::defaultManager().URLForDirectory(NSSearchPathDirectory::NSCachesDirectory);
  if (!caches) failCopy();
  const FileConfinement confinement({caches->path()});
  if (!confinement.rootsExist()) failCopy();
  // A DocumentPicker folder that is a link out of the caches directory is refused here.
  const auto folder = confinement.resolve((confinement.root(0) / "DocumentPicker").string());
  if (folder.status != FileConfinement::Status::inside) failCopy();
  if (!folder.exists && ::mkdir(folder.path.c_str(), 0700) != 0 && errno != EEXIST) failCopy();
  const fs::path requestFolder = folder.path / NSUUID().UUIDString();
  if (::mkdir(requestFolder.c_str(), 0700) != 0) failCopy();

  // From here a failure takes the request's folder away again.
  try {
    const auto target =
        confinement.resolve((requestFolder / name).string(), FileConfinement::FinalLink::keep);
    if (target.status != FileConfinement::Status::inside || target.exists ||
        target.path.parent_path() != requestFolder)
      throw documentPickerError(DocumentPickerFailure::invalidName);
    const std::int64_t size = copyContents(in.get(), target.path);
    auto uri = NSURL::fileURLWithPath(target.path.string());
    if (!uri) failCopy();
    return {{"canceled", false}, {"uri", uri->absoluteString()}, {"name", name}, {"size", size}};
  } catch (...) {
    std::error_code ec;
    fs::remove_all(requestFolder, ec);
    throw;
  }
}

ScriptDictionary canceled() {
  return {{"canceled", true}};
}

}  // namespace

struct DocumentPickerModule::State {
  struct Request {
    NSUUID id;
    Promise promise;
    std::shared_ptr<UIDocumentPickerViewController> picker;
    std::shared_ptr<UIDocumentPickerDelegate> delegate;
  };

  // The picker's answer. Only the request that is still the open one is answered.
  void finish(const NSUUID& id, const std::vector<std::shared_ptr<NSURL>>& urls) {
    if (!active || !(active->id == id)) return;
    Request request = std::move(*active);
    active.reset();
    if (urls.empty()) return std::move(request.promise).resolve(canceled());
    const auto& url = urls.front();
    if (!url || !url->isFileURL())
      return std::move(request.promise)
          .reject(documentPickerError(DocumentPickerFailure::notAFile));
    queue->async([promise = std::move(request.promise), source = url->path()]() mutable {
      try {
        std::move(promise).resolve(copyIntoCaches(source));
      } catch (const Exception& e) {
        std::move(promise).reject(e);
      } catch (...) {
        std::move(promise).reject(documentPickerError(DocumentPickerFailure::copy));
      }
    });
  }

  // The module is going: the open picker closes as if cancelled.
  void cancelForTeardown() {
    if (!active) return;
    Request request = std::move(*active);
    active.reset();
    if (request.picker->presentingViewController() && !request.picker->isBeingDismissed())
      request.picker->dismissViewControllerAnimated(false);
    std::move(request.promise).resolve(canceled());
  }

  std::optional<Request> active;  // main thread only
  const std::shared_ptr<DispatchQueue> queue =
      DispatchQueue::make("net.orvanta.documentpicker.copy", DispatchQoS::userInitiated);
};

namespace {

class PickerDelegate : public UIDocumentPickerDelegate {
 public:
  PickerDelegate(std::weak_ptr<DocumentPickerModule::State> state, NSUUID id)
      : state_(std::move(state)), id_(std::move(id)) {}

  void documentPicker(const std::shared_ptr<UIDocumentPickerViewController>&,
                      const std::vector<std::shared_ptr<NSURL>>& urls) override {
    if (auto state = state_.lock()) state->finish(id_, urls);
  }
  void documentPickerWasCancelled(const std::shared_ptr<UIDocumentPickerViewController>&) override {
    if (auto state = state_.lock()) state->finish(id_, {});
  }

 private:
  std::weak_ptr<DocumentPickerModule::State> state_;
  NSUUID id_;
};

}  // namespace

DocumentPickerModule::DocumentPickerModule(std::weak_ptr<AppContext> appContext)
    : Module(std::move(appContext)), state_(std::make_shared<State>()) {}

ModuleDefinition DocumentPickerModule::definition() {
  ModuleDefinition d;
  d.scriptName("DocumentPicker");
  d.asyncFunction("getDocument", [this](std::optional<ScriptValue> types, Promise promise) {
    getDocument(types, std::move(promise));
  });
  d.destroyHook([weak = std::weak_ptr<State>(state_), queue = state_->queue] {
    DispatchQueue::main()->async([weak] {
      if (auto state = weak.lock()) state->cancelForTeardown();
    });
    // A copy under way finishes and settles its call before the module goes.
    queue->sync([] {});
  });
  return d;
}

void DocumentPickerModule::getDocument(const std::optional<ScriptValue>& types, Promise promise) {
  auto contentTypes = contentTypesFrom(types);
  if (state_->active) throw documentPickerError(DocumentPickerFailure::inProgress);
  auto context = appContext();
  auto presenter = context ? context->utilities().currentViewController() : nullptr;
  if (!presenter) throw documentPickerError(DocumentPickerFailure::noViewController);

  auto picker = UIDocumentPickerViewController::initForOpeningContentTypes(std::move(contentTypes));
  NSUUID id;
  auto delegate = std::make_shared<PickerDelegate>(state_, id);
  picker->setDelegate(delegate);
  state_->active.emplace(State::Request{id, std::move(promise), picker, delegate});
  presenter->presentViewController(picker, true);
  // UIKit refuses quietly, for instance while another screen is still coming up.
  if (!picker->presentingViewController()) {
    state_->active.reset();
    throw documentPickerError(DocumentPickerFailure::notPresented);
  }
}

}  // namespace orvanta
