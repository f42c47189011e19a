// The simulated user in this process, against screens the test puts up itself: what its gestures
// reach that an app's outcome alone cannot tell apart.

#include <gtest/gtest.h>

#include "Dispatch/Dispatch.h"
#include "PhotosUI/PHPickerViewController.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "simulator/SimulatedUser.h"

namespace orvanta {
namespace {

struct PickerSpy : PHPickerViewControllerDelegate, UIAdaptivePresentationControllerDelegate {
  void picker(const std::shared_ptr<PHPickerViewController>&,
              const std::vector<PHPickerResult>&) override {
    answered = true;
  }
  void presentationControllerDidDismiss(const std::shared_ptr<UIPresentationController>&) override {
    dismissed = true;
  }
  bool answered = false;
  bool dismissed = false;
};

// The photo picker has no answer for a swipe: it is the sheet's dismissal, which its
// presentation controller's delegate hears, while Cancel is the picker's own answer.
TEST(SimulatedUserTest, SwipeDownDismissesThePhotoPickerWithoutAnsweringIt) {
  RunLoop::adoptCurrentThreadAsMain();
  for (const char* step : {"swipeDown", "cancel"}) {
    SCOPED_TRACE(step);
    auto window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto spy = std::make_shared<PickerSpy>();
    auto picker = PHPickerViewController::initWithConfiguration({});
    picker->setDelegate(spy);
    root->presentViewController(picker, true);
    picker->presentationController()->setDelegate(spy);

    SimulatedUser::Settings settings;
    settings.flow =
        Flow::parse(std::string("steps: [{waitFor: PHPickerViewController}, ") + step + "]",
                    std::filesystem::temp_directory_path());
    auto user = std::make_shared<SimulatedUser>(std::move(settings));
    UISystemScreenUser::setCurrent(user);
    user->begin();
    user->scriptApplicationDidStart();
    EXPECT_TRUE(RunLoop::runUntil([&] { return spy->answered || spy->dismissed; },
                                  std::chrono::seconds(5)));
    EXPECT_EQ(spy->dismissed, std::string(step) == "swipeDown");
    EXPECT_EQ(spy->answered, std::string(step) == "cancel");
    UISystemScreenUser::setCurrent(nullptr);
    if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
  }
}

}  // namespace
}  // namespace orvanta
