#pragma once
// What a navigation bar shows while its screen is on top: a title (plain, or the screen's own
// title when empty) and buttons on either side. Without a left item, a screen above the root
// gets a back button.

#include <memory>
#include <string>

#include "Foundation/NSObject.h"
#include "UIKit/UIBarButtonItem.h"

class UIView;

class UINavigationItem : public NSObject {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  // Shown instead of the title when set.
  std::shared_ptr<UIView> titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<UIView> view) { titleView_ = std::move(view); }
  std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { left_ = std::move(item); }
  std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { right_ = std::move(item); }
  // The title of the back button that the next screen shows; empty for "Back".
  const std::string& backButtonTitle() const { return backButtonTitle_; }
  void setBackButtonTitle(std::string title) { backButtonTitle_ = std::move(title); }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides) { hidesBackButton_ = hides; }

 private:
  std::string title_;
  std::shared_ptr<UIView> titleView_;
  std::shared_ptr<UIBarButtonItem> left_;
  std::shared_ptr<UIBarButtonItem> right_;
  std::string backButtonTitle_;
  bool hidesBackButton_ = false;
};
