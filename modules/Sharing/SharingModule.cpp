#include "modules/Sharing/SharingModule.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <optional>

#include "Foundation/FileConfinement.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUUID.h"
#include "ModuleBridge/AppContext.h"
#include "ModuleBridge/ModuleErrors.h"
#include "UIKit/UIActivityViewController.h"

namespace orvanta {

namespace {

// Every failure of the module. The messages never repeat the URI.
enum class SharingFailure {
  invalidUri,
  io,
  outsideSandbox,
  notFound,
  notAFile,
  noViewController,
  notPresented,
  inProgress
};

constexpr ModuleErrorCase<SharingFailure> kSharingErrors[] = {
    {SharingFailure::invalidUri, "INVALID_URI",
     "The URI must be a file:// URL of one of the app's files"},
    {SharingFailure::io, "IO", "The app's directories are unavailable"},
    {SharingFailure::outsideSandbox, "OUTSIDE_SANDBOX",
     "Only files inside the app's documents or caches directory can be shared"},
    {SharingFailure::notFound, "NOT_FOUND", "No such file"},
    {SharingFailure::notAFile, "NOT_A_FILE", "Only files can be shared"},
    {SharingFailure::noViewController, "NO_VIEW_CONTROLLER",
     "No view controller is on screen to present the share sheet from"},
    {SharingFailure::notPresented, "NOT_PRESENTED", "The share sheet cannot be shown now"},
    {SharingFailure::inProgress, "IN_PROGRESS", "A share sheet is already open"},
};
constexpr ModuleErrors sharingError("ERR_SHARING", kSharingErrors);

// Throws ArgumentException for anything but the known keys with string values.
void checkOptions(const std::optional<ScriptDictionary>& options) {
  if (!options) return;
  for (const auto& [key, value] : *options)
    if ((key != "mimeType" && key != "UTI" && key != "dialogTitle") ||
        !(value.is<std::string>() || value.isNull()))
      throw ArgumentException(
          "Sharing.share: argument 2 must be {mimeType?: string, UTI?: string, "
          "dialogTitle?: string}");
}

// The real path of the file the URI names, which lies in the documents or caches directory.
// Runs on the module's queue: it asks the disk.
std::filesystem::path confinedFile(const std::string& uri) {
  auto url = NSURL::URLWithString(uri);
  if (!url || !url->isFileURL() || (!url->host().empty() && url->host() != "localhost") ||
      url->user() || url->password() || url->path().empty() || url->path().front() != '/')
    throw sharingError(SharingFailure::invalidUri);

  auto& manager = NSFileManager::defaultManager();
  auto documents = manager.URLForDirectory(NSSearchPathDirectory::NSDocumentDirectory);
  auto caches = manager.URLForDirectory(NSSearchPathDirectory::NSCachesDirectory);
  if (!documents || !caches) throw sharingError(SharingFailure::io);
  const FileConfinement confinement({documents->path(), caches->path()});
  if (!confinement.rootsExist()) throw sharingError(SharingFailure::io);

  const auto resolution = confinement.resolve(url->path());
  switch (resolution.status) {
    case FileConfinement::Status::inside:
      break;
    case FileConfinement::Status::outside:
      throw sharingError(SharingFailure::outsideSandbox);
    case FileConfinement::Status::invalid:
      throw sharingError(SharingFailure::invalidUri);
    case FileConfinement::Status::failed:
      throw sharingError(SharingFailure::io, "Cannot reach the file");
  }
  if (!resolution.exists) throw sharingError(SharingFailure::notFound);
  struct stat st {};
  if (::stat(resolution.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw sharingError(SharingFailure::notAFile);
  return resolution.path;
}

}  // namespace

struct SharingModule::State : std::enable_shared_from_this<State> {
  struct Request {
    NSUUID id;
    Promise promise;
    std::shared_ptr<UIActivityViewController> sheet;
  };

  // Main thread, for a call that holds `open`, which it gives back when the sheet cannot be shown.
  void present(const std::shared_ptr<AppContext>& context, const std::filesystem::path& file,
               Promise promise) {
    try {
      presentSheet(context, file, std::move(promise));
    } catch (...) {
      open = false;
      throw;
    }
  }

  void presentSheet(const std::shared_ptr<AppContext>& context, const std::filesystem::path& file,
                    Promise promise) {
    auto presenter = context ? context->utilities().currentViewController() : nullptr;
    if (!presenter) throw sharingError(SharingFailure::noViewController);
    auto url = NSURL::fileURLWithPath(file.string());
    if (!url) throw sharingError(SharingFailure::invalidUri, "The file cannot be shared");
    auto sheet = UIActivityViewController::initWithActivityItems({url});
    NSUUID id;
    sheet->setCompletionWithItemsHandler(
        [weak = weak_from_this(), id](const auto&, bool, const auto&, const auto&) {
          if (auto state = weak.lock()) state->finish(id);
        });
    active.emplace(Request{id, std::move(promise), sheet});
    presenter->presentViewController(sheet, true);
    // UIKit refuses quietly, for instance while another screen is still coming up.
    if (!sheet->presentingViewController()) {
      active.reset();
      throw sharingError(SharingFailure::notPresented);
    }
  }

  void finish(const NSUUID& id) {
    if (!active || !(active->id == id)) return;
    Request request = std::move(*active);
    active.reset();
    // Before the script hears of it, so that a share it starts in answer is not refused.
    open = false;
    std::move(request.promise).resolve();
  }

  // The module is going: the open sheet closes as if dismissed.
  void dismissForTeardown() {
    if (!active) return;
    Request request = std::move(*active);
    active.reset();
    open = false;
    if (request.sheet->presentingViewController() && !request.sheet->isBeingDismissed())
      request.sheet->dismissViewControllerAnimated(false);
    std::move(request.promise).resolve();
  }

  // Taken when a share is accepted (on the module's queue, so in the order of the calls) and
  // given back when its sheet has gone: a second share is refused whatever the timing.
  std::atomic<bool> open{false};
  std::optional<Request> active;  // main thread only
};

SharingModule::SharingModule(std::weak_ptr<AppContext> appContext)
    : Module(std::move(appContext)), state_(std::make_shared<State>()) {}

ModuleDefinition SharingModule::definition() {
  ModuleDefinition d;
  d.scriptName("Sharing");
  d.asyncFunction("isAvailable", [] { return true; });
  d.asyncFunction("share", [this](std::string uri, std::optional<ScriptDictionary> options,
                                  Promise promise) {
     checkOptions(options);
     auto file = confinedFile(uri);
     if (state_->open.exchange(true)) throw sharingError(SharingFailure::inProgress);
     DispatchQueue::main()->async([weak = std::weak_ptr<State>(state_),
                                   context = std::weak_ptr(appContext()), file = std::move(file),
                                   promise = std::move(promise)]() mutable {
       auto state = weak.lock();
       if (!state) return;  // the promise, dropped, rejects
       // The sheet keeps the promise; this handle turns a refusal into the rejection.
       Promise refused = promise.share();
       try {
         state->present(context.lock(), file, std::move(promise));
       } catch (const Exception& e) {
         std::move(refused).reject(e);
       }
     });
   }).queue(queue_);
  d.destroyHook([weak = std::weak_ptr<State>(state_), queue = queue_] {
    // Shares under way post their sheets first, so the dismissal below finds them.
    queue->sync([] {});
    DispatchQueue::main()->async([weak] {
      if (auto state = weak.lock()) state->dismissForTeardown();
    });
  });
  return d;
}

}  // namespace orvanta
