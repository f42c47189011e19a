#include "UIKit/UIDocumentPickerViewController.h"

#include "Dispatch/Dispatch.h"
#include "UIKit/UISystemScreenLook.h"
#include "UIKit/UISystemScreenUser.h"

UIDocumentPickerViewController::UIDocumentPickerViewController(
    std::vector<std::string> contentTypes)
    : contentTypes_(std::move(contentTypes)) {}

std::shared_ptr<UIDocumentPickerViewController>
UIDocumentPickerViewController::initForOpeningContentTypes(std::vector<std::string> contentTypes) {
  return std::make_shared<UIDocumentPickerViewController>(std::move(contentTypes));
}

const std::vector<std::string>& UIDocumentPickerViewController::contentTypes() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return contentTypes_;
}

bool UIDocumentPickerViewController::allowsMultipleSelection() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return allowsMultipleSelection_;
}

void UIDocumentPickerViewController::setAllowsMultipleSelection(bool allows) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  allowsMultipleSelection_ = allows;
}

std::shared_ptr<UIDocumentPickerDelegate> UIDocumentPickerViewController::delegate() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return delegate_.lock();
}

void UIDocumentPickerViewController::setDelegate(
    const std::shared_ptr<UIDocumentPickerDelegate>& delegate) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  delegate_ = delegate;
}

void UIDocumentPickerViewController::loadView() {
  // The base call comes first so that there is a view to dress.
  UIViewController::loadView();
  orvanta::uikit::dressSystemScreen(*view(), "Browse");
  // Presentation loads the view; a view loaded any other way is no picker on screen.
  if (isBeingPresented()) UISystemScreenWillAppear(sharedAs<UIDocumentPickerViewController>());
}

bool UIDocumentPickerViewController::userPickDocumentsAtURLs(
    std::vector<std::shared_ptr<NSURL>> urls) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // An empty pick is refused, not treated as a cancel, and two URLs need multiple selection. A
  // refusal here starts no dismissal, so the picker can still be answered.
  if (urls.empty() || (urls.size() > 1 && !allowsMultipleSelection_)) return false;
  for (const auto& url : urls)
    if (!url) return false;
  // The closure owns the list because the delegate is told from the dismissal's completion, which
  // may run after this method has returned.
  return answer([urls = std::move(urls)](UIDocumentPickerDelegate& delegate, const auto& self) {
    delegate.documentPicker(self, urls);
  });
}

bool UIDocumentPickerViewController::userPickFiles(std::vector<std::shared_ptr<NSURL>> urls) {
  return userPickDocumentsAtURLs(std::move(urls));
}

bool UIDocumentPickerViewController::userCancel() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return answer([](UIDocumentPickerDelegate& delegate, const auto& self) {
    delegate.documentPickerWasCancelled(self);
  });
}

bool UIDocumentPickerViewController::answer(
    std::function<void(UIDocumentPickerDelegate&,
                       const std::shared_ptr<UIDocumentPickerViewController>&)>
        tell) {
  // The flag turns away a second pick or cancel, such as one made while the dismissal is still
  // running.
  if (answered_ || !UISystemScreenIsAnswerable(*this)) return false;
  auto self = sharedAs<UIDocumentPickerViewController>();
  // The strong capture keeps the picker alive until the completion has run. The delegate is looked
  // up only then, so one replaced in the meantime is not told, and with none left the answer
  // passes silently.
  dismissViewControllerAnimated(true, [self, tell = std::move(tell)] {
    if (auto delegate = self->delegate_.lock()) tell(*delegate, self);
  });
  // An animated dismissal that UIKit took is under way now; one it refused would never tell the
  // delegate, so the picker stays open to be answered again.
  if (!isBeingDismissed()) return false;
  answered_ = true;
  // True means that the dismissal was accepted, not that a delegate heard the answer.
  return true;
}
