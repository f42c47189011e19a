#pragma once
// The in-app browser page. There is no web engine here: the page shows where it would go, under
// a bar in the preferred control tint that names the URL's host and offers 完成 (Done), which
// dismisses it. Main queue only.

#include <memory>

#include "Foundation/NSURL.h"
#include "UIKit/UIViewController.h"

class UIButton;
class UIColor;
class UILabel;
class UIView;

class SFSafariViewController : public UIViewController {
 public:
  explicit SFSafariViewController(std::shared_ptr<NSURL> url);
  static std::shared_ptr<SFSafariViewController> initWithURL(std::shared_ptr<NSURL> url);

  const std::shared_ptr<NSURL>& URL() const { return url_; }
  // The bar's colour; the system tint when null.
  std::shared_ptr<UIColor> preferredControlTintColor() const { return tint_; }
  void setPreferredControlTintColor(std::shared_ptr<UIColor> color);

  // The page's views, once loaded.
  std::shared_ptr<UIView> bar() const { return bar_; }
  std::shared_ptr<UILabel> hostLabel() const { return hostLabel_; }
  std::shared_ptr<UIButton> doneButton() const { return doneButton_; }

  void doneButtonTapped();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  std::shared_ptr<NSURL> url_;
  std::shared_ptr<UIColor> tint_;
  std::shared_ptr<UIView> bar_;
  std::shared_ptr<UILabel> hostLabel_;
  std::shared_ptr<UIButton> doneButton_;
  std::shared_ptr<UILabel> addressLabel_;
};
