/*
 * Runs one pick request at a time through a chain of callbacks: pick shows the picker,
 * handleSelection receives the choice, loadPickedItem decodes on imageQueue and returns to the
 * main queue, presentCropScreen shows the crop, and handleCropResult maps its outcome. These paths
 * end in finishRequest, which settles the promise. Each callback carries the request's id, so one
 * that arrives after its request has ended is ignored. Destruction takes another path: destroy
 * raises a flag at once and tearDown then closes the screens and rejects what is still pending on
 * the main queue.
 */
#include "OrvantaAvatar/OrvantaAvatarModule.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "ModuleBridge/AppContext.h"
#include "ModuleBridge/ModuleErrors.h"
#include "OrvantaAvatar/AvatarImage.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIView.h"
#include "UniformTypeIdentifiers/UTType.h"

namespace orvanta {

namespace {

enum class AvatarFailure { unavailable };
constexpr ModuleErrorCase<AvatarFailure> kAvatarErrors[] = {
    {AvatarFailure::unavailable, "", "Unable to choose a profile photo"},
};
constexpr ModuleErrors avatarError("ERR_AVATAR_UNAVAILABLE", kAvatarErrors);

void rejectUnavailable(Promise&& promise) {
  std::move(promise).reject(avatarError(AvatarFailure::unavailable));
}

}  // namespace

// The picker's delegate and its sheet's presentation-controller delegate. It reports the
// person's choice once, through the callback it was made with.
class AvatarPickerDelegate : public NSObject,
                             public PHPickerViewControllerDelegate,
                             public UIAdaptivePresentationControllerDelegate,
                             public std::enable_shared_from_this<AvatarPickerDelegate> {
 public:
  using Selection = std::function<void(const std::shared_ptr<NSItemProvider>& provider)>;

  explicit AvatarPickerDelegate(Selection selection) : selection(std::move(selection)) {}

  void picker(const std::shared_ptr<PHPickerViewController>& picker,
              const std::vector<PHPickerResult>& results) override {
    // Always a later turn: the picker finishes its own handling of the tap first.
    std::weak_ptr<AvatarPickerDelegate> weak = weak_from_this();
    DispatchQueue::main()->async([picker, results, weak] {
      picker->dismissViewControllerAnimated(true, [results, weak] {
        auto self = weak.lock();
        if (!self) return;
        // The picker reports a cancel as an empty list; it is passed on as a null provider, which
        // handleSelection resolves without a value.
        const auto provider = results.empty() ? nullptr : results.front().itemProvider;
        if (auto callback = std::exchange(self->selection, nullptr)) callback(provider);
      });
    });
  }

  // The person swiped the sheet away.
  void presentationControllerDidDismiss(const std::shared_ptr<UIPresentationController>&) override {
    // Moved to a local first, because handleSelection drops the module's reference to this
    // delegate, perhaps the last one, while the callback is running.
    if (auto callback = std::exchange(selection, nullptr)) callback(nullptr);
  }

  // One-shot: taken out and cleared before it is called.
  Selection selection;
};

OrvantaAvatarModule::OrvantaAvatarModule(std::weak_ptr<AppContext> appContext)
    : OrvantaAvatarModuleFields(), Module(std::move(appContext)) {}

ModuleDefinition OrvantaAvatarModule::definition() {
  // The closures hold the module weakly: the bridge keeps the definition as long as the module.
  std::weak_ptr<OrvantaAvatarModule> weak = weakFrom(this);
  ModuleDefinition d;
  d.scriptName("OrvantaAvatar");
  d.asyncFunction("pick", [weak](Promise promise) {
    if (auto self = weak.lock()) self->pick(std::move(promise));
  });
  d.destroyHook([weak] {
    if (auto self = weak.lock()) self->destroy();
  });
  return d;
}

// UIKit cannot present from a controller that is outside a window or in the middle of its own
// transition, so these give null. viewIfLoaded asks without forcing the view to load. On null,
// pick rejects and presentCropScreen fails the request.
std::shared_ptr<UIViewController> OrvantaAvatarModule::findPresenter() const {
  const auto context = appContext();
  if (!context) return nullptr;
  const auto controller = context->utilities().currentViewController();
  if (!controller) return nullptr;
  const auto view = controller->viewIfLoaded();
  if (!view || !view->window()) return nullptr;
  if (controller->isBeingDismissed() || controller->isBeingPresented()) return nullptr;
  return controller;
}

void OrvantaAvatarModule::pick(Promise promise) {
  std::lock_guard lock(lifetimeLock);
  if (destroyed) return rejectUnavailable(std::move(promise));
  // One request at a time; the active one goes on untouched.
  if (pending) return rejectUnavailable(std::move(promise));
  const auto presenter = findPresenter();
  if (!presenter) return rejectUnavailable(std::move(promise));

  const NSUUID id;
  // Stored before the picker is shown, so a second pick is refused from here on and the callbacks
  // find their request.
  pending = AvatarPickRequest{id, std::move(promise)};

  PHPickerConfiguration configuration;
  configuration.selectionLimit = 1;
  configuration.filter = PHPickerFilter::imagesFilter();
  // The current representation asks for the file as it is stored, without a conversion first.
  configuration.preferredAssetRepresentationMode =
      PHPickerConfigurationAssetRepresentationMode::current;
  auto newPicker = PHPickerViewController::initWithConfiguration(std::move(configuration));

  std::weak_ptr<OrvantaAvatarModule> weak = weakFrom(this);
  auto delegate = std::make_shared<AvatarPickerDelegate>(
      [weak, id](const std::shared_ptr<NSItemProvider>& provider) {
        if (auto self = weak.lock()) self->handleSelection(provider, id);
      });
  newPicker->setDelegate(delegate);
  picker = newPicker;
  // UIKit does not keep its delegates alive, so the module holds this one until the selection
  // arrives.
  pickerDelegate = delegate;

  presenter->presentViewController(newPicker, true, nullptr);
  // The same object serves both delegate roles, so its one-shot callback covers a choice, a cancel
  // and a swipe together.
  if (auto presentation = newPicker->presentationController()) presentation->setDelegate(delegate);
}

void OrvantaAvatarModule::handleSelection(const std::shared_ptr<NSItemProvider>& provider,
                                          const NSUUID& id) {
  if (!pending || !(pending->id == id)) return;
  {
    // The lock guards just the flag here; pending belongs to the main thread and is read without
    // it.
    std::lock_guard lock(lifetimeLock);
    if (destroyed) return;
  }
  picker = nullptr;
  pickerDelegate = nullptr;
  if (!provider) return finishRequest(id, std::nullopt, false);
  loadPickedItem(provider, id);
}

void OrvantaAvatarModule::loadPickedItem(const std::shared_ptr<NSItemProvider>& provider,
                                         const NSUUID& id) {
  const std::string image = UTType::image().identifier();
  if (!provider->hasItemConformingToTypeIdentifier(image))
    return finishRequest(id, std::nullopt, true);

  std::weak_ptr<OrvantaAvatarModule> weak = weakFrom(this);
  // The progress is kept so that tearDown can cancel a running load. The callback captures
  // imageQueue itself and can therefore finish its work even when the module has gone.
  loading = provider->loadFileRepresentationForTypeIdentifier(
      image, [weak, queue = imageQueue, id](const std::shared_ptr<NSURL>& url,
                                            const std::optional<NSError>&) {
        // The provider deletes the file once this returns, so the decoding waits here. The
        // loader keeps nothing of the file: what it returns holds decoded pixels only.
        std::shared_ptr<UIImage> decoded;
        queue->sync([&] {
          if (!url) return;
          // No exception may leave the block; a null picture carries the failure to
          // handleLoadedImage, which rejects the request.
          try {
            decoded = AvatarImage::loadDownsampled(url);
          } catch (...) {
            decoded = nullptr;
          }
        });
        DispatchQueue::main()->async([weak, decoded, id] {
          if (auto self = weak.lock()) self->handleLoadedImage(decoded, id);
        });
      });
}

void OrvantaAvatarModule::handleLoadedImage(const std::shared_ptr<UIImage>& image,
                                            const NSUUID& id) {
  if (!image) return finishRequest(id, std::nullopt, true);
  presentCropScreen(image, id);
}

void OrvantaAvatarModule::presentCropScreen(const std::shared_ptr<UIImage>& image,
                                            const NSUUID& id) {
  // Loading took time, so the flag and the id are checked again, and the presenter is looked up
  // afresh because the picker has since left the screen. The lock must be recursive: finishRequest
  // takes it again while it is held here.
  std::lock_guard lock(lifetimeLock);
  if (destroyed || !pending || !(pending->id == id)) return;
  const auto presenter = findPresenter();
  if (!presenter) return finishRequest(id, std::nullopt, true);

  std::weak_ptr<OrvantaAvatarModule> weak = weakFrom(this);
  auto crop = std::make_shared<AvatarCropViewController>(
      image, [weak, id](AvatarCropViewController::Result result) {
        if (auto self = weak.lock()) self->handleCropResult(result, id);
      });
  cropController = crop;
  presenter->presentViewController(crop, true, nullptr);
}

void OrvantaAvatarModule::handleCropResult(const AvatarCropViewController::Result& result,
                                           const NSUUID& id) {
  cropController = nullptr;
  switch (result.kind()) {
    case AvatarCropViewController::Result::Case::encoded:
      return finishRequest(id, result.dataURL(), false);
    case AvatarCropViewController::Result::Case::cancelled:
      return finishRequest(id, std::nullopt, false);
    case AvatarCropViewController::Result::Case::failed:
      return finishRequest(id, std::nullopt, true);
  }
}

// Settles in one of three ways: failed rejects, a value resolves with it, and neither resolves
// empty, which is a cancel. The promise is moved out before pending is reset, since the reset
// destroys the request. Pending is clear before the script hears anything, so a new pick made in
// response is accepted.
void OrvantaAvatarModule::finishRequest(const NSUUID& id, std::optional<std::string> value,
                                        bool failed) {
  std::lock_guard lock(lifetimeLock);
  if (destroyed) return;
  if (!pending || !(pending->id == id)) return;
  Promise promise = std::move(pending->promise);
  pending.reset();
  // Finished by now, or ended with the request it belonged to: either way nothing to cancel.
  loading = nullptr;
  if (failed) return rejectUnavailable(std::move(promise));
  if (value) return std::move(promise).resolve(std::move(*value));
  std::move(promise).resolve();
}

void OrvantaAvatarModule::destroy() {
  {
    // Waits for a pick or presentCropScreen that is under way; later ones see the flag and show
    // nothing.
    std::lock_guard lock(lifetimeLock);
    destroyed = true;
  }
  // Holds the module until the screens are down and the promise is settled.
  DispatchQueue::main()->async([self = std::static_pointer_cast<OrvantaAvatarModule>(
                                    shared_from_this())] { self->tearDown(); });
}

// Rejects the promise itself, because finishRequest does nothing once destroyed is set. The
// request is cleared first, so late callbacks find none, and the delegate's selection is emptied
// before the picker is dismissed, so that it cannot report. The rejection comes last, when the
// screens have been told to close.
void OrvantaAvatarModule::tearDown() {
  std::optional<Promise> promise;
  if (pending) promise = std::move(pending->promise);
  pending.reset();
  if (loading) loading->cancel();
  loading = nullptr;
  if (pickerDelegate) pickerDelegate->selection = nullptr;
  pickerDelegate = nullptr;
  if (picker) {
    picker->setDelegate(nullptr);
    picker->dismissViewControllerAnimated(false, nullptr);
  }
  picker = nullptr;
  if (cropController) cropController->dismissViewControllerAnimated(false, nullptr);
  cropController = nullptr;
  if (promise) rejectUnavailable(std::move(*promise));
}

}  // namespace orvanta
