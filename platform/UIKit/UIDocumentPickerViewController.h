#pragma once
// The system's document browser, presented over an app so that the person can choose files. The
// system draws it and the person answers it; the app hears the answer from the delegate once the
// picker has dismissed itself. The files are handed over where they lie: an app that keeps one
// copies it.
//
// Here the person is the installed system-screen user (UISystemScreenUser), told as the picker's
// presentation begins (when its view first loads, which presentation does) and answering through
// userPickDocumentsAtURLs or userCancel. A picker is answered once.

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSURL.h"
#include "UIKit/UISystemPicker.h"
#include "UIKit/UIViewController.h"

class UIDocumentPickerViewController;

class UIDocumentPickerDelegate {
 public:
  virtual ~UIDocumentPickerDelegate() = default;
  // documentPicker:didPickDocumentsAtURLs:, after the picker has been dismissed.
  virtual void documentPicker(const std::shared_ptr<UIDocumentPickerViewController>& controller,
                              const std::vector<std::shared_ptr<NSURL>>& urls) = 0;
  // After the picker has been dismissed.
  virtual void documentPickerWasCancelled(
      const std::shared_ptr<UIDocumentPickerViewController>& controller) = 0;
};

class UIDocumentPickerViewController : public UIViewController, public UISystemPicker {
 public:
  // The content types the picker offers, as MIME types ("application/pdf", "image/*", "*/*").
  explicit UIDocumentPickerViewController(std::vector<std::string> contentTypes);
  static std::shared_ptr<UIDocumentPickerViewController> initForOpeningContentTypes(
      std::vector<std::string> contentTypes);

  const std::vector<std::string>& contentTypes() const;
  bool allowsMultipleSelection() const;
  void setAllowsMultipleSelection(bool allows);
  // Held weakly, as the platform does.
  std::shared_ptr<UIDocumentPickerDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<UIDocumentPickerDelegate>& delegate);

  // The person's side: dismisses the picker (animated), then tells the delegate. Refused (false,
  // nothing happens) once the picker has been answered, while it cannot be answered (see
  // UISystemScreenIsAnswerable), for no files, and for several without multiple selection.
  bool userPickDocumentsAtURLs(std::vector<std::shared_ptr<NSURL>> urls);
  bool userCancel() override;
  // The same as userPickDocumentsAtURLs, for whoever answers pickers of any kind.
  bool userPickFiles(std::vector<std::shared_ptr<NSURL>> urls) override;

  void loadView() override;

 private:
  bool answer(std::function<void(UIDocumentPickerDelegate& delegate,
                                 const std::shared_ptr<UIDocumentPickerViewController>& self)>
                  tell);

  std::vector<std::string> contentTypes_;
  bool allowsMultipleSelection_ = false;
  std::weak_ptr<UIDocumentPickerDelegate> delegate_;
  bool answered_ = false;
};
