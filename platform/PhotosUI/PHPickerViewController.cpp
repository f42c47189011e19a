/*
 * Shows a sheet with a title and a Cancel label, and turns the person's answer into at most one
 * delegate call. Picking files and cancelling both end in answer(), which lets the first answer
 * through and refuses later ones. Both entry points assert the main thread, as do the
 * configuration and delegate accessors, so the answered flag is kept without a lock.
 */
#include "PhotosUI/PHPickerViewController.h"

#include "Dispatch/Dispatch.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UISystemScreenUser.h"

PHPickerViewController::PHPickerViewController(PHPickerConfiguration configuration)
    : configuration_(std::move(configuration)) {}

std::shared_ptr<PHPickerViewController> PHPickerViewController::initWithConfiguration(
    PHPickerConfiguration configuration) {
  return std::make_shared<PHPickerViewController>(std::move(configuration));
}

const PHPickerConfiguration& PHPickerViewController::configuration() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return configuration_;
}

std::shared_ptr<PHPickerViewControllerDelegate> PHPickerViewController::delegate() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return delegate_.lock();
}

void PHPickerViewController::setDelegate(
    const std::shared_ptr<PHPickerViewControllerDelegate>& delegate) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  delegate_ = delegate;
}

void PHPickerViewController::loadView() {
  UIViewController::loadView();
  // The library's sheet as a screenshot shows it; the photos themselves are the person's.
  const auto sheet = view();
  sheet->setBackgroundColor(UIColor::whiteColor());
  auto title = std::make_shared<UILabel>();
  title->setText("照片");
  title->setFont(UIFont::systemFontOfSize(17, UIFontWeightSemibold));
  title->setTextAlignment(NSTextAlignment::center);
  auto cancel = std::make_shared<UILabel>();
  cancel->setText("取消");
  cancel->setTextColor(UIColor::systemBlueColor());
  sheet->addSubview(title);
  sheet->addSubview(cancel);
  // Layout uses both labels without a null check, so they have to be set whenever the view is
  // loaded.
  titleLabel_ = title;
  cancelLabel_ = cancel;
  // Presentation loads the view; a view loaded any other way is no picker on screen.
  if (isBeingPresented()) UISystemScreenWillAppear(sharedAs<PHPickerViewController>());
}

void PHPickerViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGFloat width = view()->bounds().size.width;
  titleLabel_->setFrame(CGRectMake(0, 14, width, 24));
  cancelLabel_->setFrame(CGRectMake(16, 14, 80, 24));
}

bool PHPickerViewController::userPickFiles(std::vector<std::shared_ptr<NSURL>> urls) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  const auto limit = configuration_.selectionLimit;
  // A limit of 0 or below is no limit. With a limit of 3, three files pass and four are refused
  // whole, not cut to three.
  if (urls.empty() || (limit > 0 && static_cast<std::int64_t>(urls.size()) > limit)) return false;
  std::vector<PHPickerResult> results;
  for (const auto& url : urls) {
    // One null refuses the whole pick; nothing has reached the delegate yet, so the picker can
    // still be answered.
    if (!url) return false;
    results.push_back({NSItemProvider::initWithContentsOfURL(url)});
  }
  return answer(std::move(results));
}

bool PHPickerViewController::userCancel() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return answer({});
}

bool PHPickerViewController::answer(std::vector<PHPickerResult> results) {
  if (answered_ || !UISystemScreenIsAnswerable(*this)) return false;
  // Set before the delegate runs, so that a second answer made from inside its callback is
  // refused.
  answered_ = true;
  // Held for the call: the delegate may let the picker go.
  auto self = sharedAs<PHPickerViewController>();
  // With no delegate left the answer still counts as given, and a later one is refused.
  if (auto delegate = delegate_.lock()) delegate->picker(self, results);
  return true;
}
