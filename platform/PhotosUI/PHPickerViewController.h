#pragma once
// The system's photo picker, presented over an app so that the person can choose photos from the
// library. The system draws it and the person answers it; unlike the document picker it does not
// dismiss itself: it tells its delegate what was chosen (nothing, for Cancel) and the app
// dismisses it. Each chosen item comes as an item provider, which hands the file over on request.
//
// Here the person is the installed system-screen user (UISystemScreenUser), told as the picker's
// presentation begins, who answers through UISystemPicker: picked files become results in the
// order given, each offering the one type that its contents show; the library would hold only
// pictures, but a file that is not one still gives a result, whose provider offers just its own
// type. Swiping the sheet away goes through its presentation controller and tells no delegate of
// the picker's. A picker is answered once.

#include <memory>
#include <vector>

#include "Foundation/NSItemProvider.h"
#include "PhotosUI/PHPickerConfiguration.h"
#include "UIKit/UISystemPicker.h"
#include "UIKit/UIViewController.h"

class PHPickerViewController;

struct PHPickerResult {
  std::shared_ptr<NSItemProvider> itemProvider;
};

class PHPickerViewControllerDelegate {
 public:
  virtual ~PHPickerViewControllerDelegate() = default;
  // picker:didFinishPicking:, main thread, with the picker still presented. Empty results for
  // Cancel.
  virtual void picker(const std::shared_ptr<PHPickerViewController>& picker,
                      const std::vector<PHPickerResult>& results) = 0;
};

class PHPickerViewController : public UIViewController, public UISystemPicker {
 public:
  explicit PHPickerViewController(PHPickerConfiguration configuration);
  static std::shared_ptr<PHPickerViewController> initWithConfiguration(
      PHPickerConfiguration configuration);

  const PHPickerConfiguration& configuration() const;
  // Held weakly, as the platform does.
  std::shared_ptr<PHPickerViewControllerDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<PHPickerViewControllerDelegate>& delegate);

  // The person's side. Refused (false, nothing happens) once answered, while the picker cannot be
  // answered (see UISystemScreenIsAnswerable), for no files or a null one, and for more than the
  // selection limit.
  bool userPickFiles(std::vector<std::shared_ptr<NSURL>> urls) override;
  bool userCancel() override;
  // A swipe dismisses the sheet without an answer; the presentation controller's delegate hears it.
  bool swipeDownIsCancel() const override { return false; }

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  bool answer(std::vector<PHPickerResult> results);

  PHPickerConfiguration configuration_;
  std::weak_ptr<PHPickerViewControllerDelegate> delegate_;
  bool answered_ = false;
  // What the sheet shows of itself: its title and its Cancel, drawn as labels.
  std::shared_ptr<UIView> titleLabel_;
  std::shared_ptr<UIView> cancelLabel_;
};
