#pragma once
// The script's "OrvantaAvatar": one "pick" walks the person through the photo picker, the
// loading of the picked file off the main thread and the square crop screen, and settles once
// with the framed picture as a JPEG data URL, null when they cancel, or the one module error.

#include <memory>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSItemProvider.h"
#include "Foundation/NSProgress.h"
#include "Foundation/NSRecursiveLock.h"
#include "Foundation/NSUUID.h"
#include "ModuleBridge/Module.h"
#include "OrvantaAvatar/AvatarCropViewController.h"
#include "PhotosUI/PHPickerViewController.h"
#include "UIKit/UIImage.h"

namespace orvanta {

class AvatarPickerDelegate;

// The active pick request: its tag and the script's promise.
struct AvatarPickRequest {
  NSUUID id;
  Promise promise;
};

// The module's fields, a base listed before Module so that they are set before the module base
// is. Everything but `destroyed` belongs to the main thread.
struct OrvantaAvatarModuleFields {
  const std::shared_ptr<DispatchQueue> imageQueue =
      DispatchQueue::make("net.orvanta.avatar.image", DispatchQoS::userInitiated);
  std::optional<AvatarPickRequest> pending;
  std::shared_ptr<PHPickerViewController> picker;
  std::shared_ptr<AvatarPickerDelegate> pickerDelegate;
  std::shared_ptr<AvatarCropViewController> cropController;
  std::shared_ptr<NSProgress> loading;
  NSRecursiveLock lifetimeLock;
  bool destroyed = false;  // guarded by lifetimeLock
};

class OrvantaAvatarModule : private OrvantaAvatarModuleFields, public Module {
 public:
  explicit OrvantaAvatarModule(std::weak_ptr<AppContext> appContext);
  ModuleDefinition definition() override;

  // The request's life, each on the main queue but destroy.
  void pick(Promise promise);
  std::shared_ptr<UIViewController> findPresenter() const;
  void handleSelection(const std::shared_ptr<NSItemProvider>& provider, const NSUUID& id);
  void loadPickedItem(const std::shared_ptr<NSItemProvider>& provider, const NSUUID& id);
  void handleLoadedImage(const std::shared_ptr<UIImage>& image, const NSUUID& id);
  void presentCropScreen(const std::shared_ptr<UIImage>& image, const NSUUID& id);
  void handleCropResult(const AvatarCropViewController::Result& result, const NSUUID& id);
  void finishRequest(const NSUUID& id, std::optional<std::string> value, bool failed);
  // The bridge's destroy hook, on the bridge's thread.
  void destroy();
  void tearDown();

  // What the request holds now, for those who watch it (tests).
  bool hasPendingRequest() const { return pending.has_value(); }
  const std::shared_ptr<PHPickerViewController>& currentPicker() const { return picker; }
  const std::shared_ptr<AvatarCropViewController>& currentCropController() const {
    return cropController;
  }
  const std::shared_ptr<NSProgress>& currentLoading() const { return loading; }
  const std::shared_ptr<DispatchQueue>& queueForImages() const { return imageQueue; }
};

}  // namespace orvanta
