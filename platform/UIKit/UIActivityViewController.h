#pragma once
// The system's share sheet, presented over an app with the items to share. The system draws it
// and the person uses it; the app hears only the outcome, through the completion handler, once
// the sheet has been dismissed.
//
// Here the person is the installed system-screen user (UISystemScreenUser), told as the sheet's
// presentation begins (when its view first loads, which presentation does) and answering through
// userDismiss. A sheet is answered once. No activity is carried out: the headless shell has no
// other apps to share with.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSObject.h"
#include "UIKit/UIViewController.h"

using UIActivityType = std::string;
// activityType is absent and completed false when the person dismissed the sheet.
using UIActivityViewControllerCompletionWithItemsHandler =
    std::function<void(const std::optional<UIActivityType>& activityType, bool completed,
                       const std::vector<std::shared_ptr<NSObject>>& returnedItems,
                       const std::optional<NSError>& activityError)>;

class UIActivityViewController : public UIViewController {
 public:
  explicit UIActivityViewController(std::vector<std::shared_ptr<NSObject>> activityItems);
  // initWithActivityItems:applicationActivities:, without application activities of its own.
  static std::shared_ptr<UIActivityViewController> initWithActivityItems(
      std::vector<std::shared_ptr<NSObject>> activityItems);

  const std::vector<std::shared_ptr<NSObject>>& activityItems() const;
  void setCompletionWithItemsHandler(UIActivityViewControllerCompletionWithItemsHandler handler);

  // The person's side: dismisses the sheet (animated), then calls the completion handler once.
  // Refused (false, nothing happens) once the sheet has been answered or while it cannot be
  // answered (see UISystemScreenIsAnswerable).
  bool userDismiss();

  void loadView() override;

 private:
  std::vector<std::shared_ptr<NSObject>> activityItems_;
  UIActivityViewControllerCompletionWithItemsHandler completionWithItemsHandler_;
  bool answered_ = false;
};
