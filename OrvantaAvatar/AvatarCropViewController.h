#pragma once
// The full-screen modal screen on which the person frames the picked photo in a square: they pan
// and pinch the picture, which always covers the square, and end with 取消 or 使用照片. The screen
// dismisses itself and, once the dismissal has finished, reports one Result.

#include <functional>
#include <memory>
#include <string>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSCoder.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"

namespace orvanta {

class AvatarCropViewController : public UIViewController, public UIScrollViewDelegate {
 public:
  // The screen's outcome.
  class Result {
   public:
    enum class Case { encoded, cancelled, failed };
    // 使用照片, rendered: the data URL.
    static Result encoded(std::string dataURL) { return Result(Case::encoded, std::move(dataURL)); }
    // 取消.
    static Result cancelled() { return Result(Case::cancelled, {}); }
    // 使用照片, but the rendering failed.
    static Result failed() { return Result(Case::failed, {}); }

    Case kind() const { return kind_; }
    // The data URL of `encoded`; empty for the others.
    const std::string& dataURL() const { return dataURL_; }

   private:
    Result(Case kind, std::string dataURL) : kind_(kind), dataURL_(std::move(dataURL)) {}
    Case kind_;
    std::string dataURL_;
  };
  using Completion = std::function<void(Result)>;

  // The one way to make the screen. Presented full screen.
  AvatarCropViewController(std::shared_ptr<UIImage> image, Completion completion);
  // Screens are built in code: restoring one from an archive ends the process.
  [[noreturn]] static std::shared_ptr<AvatarCropViewController> initWithCoder(NSCoder& coder);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  std::shared_ptr<UIView> viewForZoomingInScrollView(
      const std::shared_ptr<UIScrollView>& scrollView) override;

  // The buttons' actions.
  void cancelTapped();
  void confirmTapped();

  // The square of the picture, in its points, that is in view in the crop square; the zero
  // rectangle when there is none.
  CGRect currentCropRect() const;

  // The screen's parts, for those who look at it (the tests, the simulated user's queries).
  const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<UIButton>& confirmButton() const { return confirmButton_; }

 private:
  // The start of both buttons' paths; false when the screen is already finishing.
  bool beginFinishing();
  // Dismisses the screen, animated, and reports the result once the dismissal has finished, if
  // the screen is still there.
  void dismissReporting(Result result);

  const std::shared_ptr<UIImage> image_;
  Completion completion_;
  const std::shared_ptr<UIScrollView> scrollView_;
  const std::shared_ptr<UIImageView> imageView_;
  const std::shared_ptr<UILabel> titleLabel_;
  const std::shared_ptr<UIButton> cancelButton_;
  const std::shared_ptr<UIButton> confirmButton_;
  bool didCenterInitialZoom_ = false;
  bool isFinishing_ = false;
};

}  // namespace orvanta
