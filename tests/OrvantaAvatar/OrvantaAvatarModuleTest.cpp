// The pick request's life through the bridge, with the person's answers given to the picker and
// the crop screen directly: each outcome settles once, and destroy in each state rejects the one
// active call and leaves nothing on screen.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "ImageFixtures.h"
#include "ModuleBridge/ModuleBridge.h"
#include "OrvantaAvatar/OrvantaAvatarModule.h"
#include "UIKit/UIPresentationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISystemScreenUser.h"
#include "UIKit/UIWindow.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// With one entry in the list, the avatar module is the first of the bridge's modules, which
// SetUp's `modules()[0]` depends on.
class AvatarOnlyProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<OrvantaAvatarModule>(), std::nullopt}};
  }
};

// One call's settlements, counted.
struct Call {
  // A count rather than a flag, so a call settled twice shows as 2 and fails the tests that expect
  // exactly 1.
  std::atomic<int> settlements{0};
  ScriptSettlement result;
  bool settled() const { return settlements.load() > 0; }
};

class OrvantaAvatarModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test thread becomes the main thread before the bridge and the window exist, so the
    // `runUntil` waits below can drive main-thread work from the test itself.
    RunLoop::adoptCurrentThreadAsMain();
    // The process id keeps test processes that run at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() / ("avatar-module-" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "tmp");
    // Copied into a string before `setenv`, because the pointer from `getenv` may not survive a
    // change of the environment. TearDown puts this value back.
    previousTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
    // The picture is stored 600 wide and 400 high, red on the left half and blue on the right. The
    // last argument is the orientation, which makes the upright picture 400 by 600.
    testing::writeImage(
        folder_ / "photo.jpg", testing::ImageFormat::jpeg, 600, 400,
        [](int x, int) {
          return x < 300 ? testing::Rgba{200, 0, 0} : testing::Rgba{0, 0, 200};
        },
        6);
    bridge_ = ModuleBridge::create(std::make_shared<AvatarOnlyProvider>());
    // The fixture holds its own reference, so the tests can still ask the module about its state
    // after the bridge has been shut down and released.
    module_ = std::dynamic_pointer_cast<OrvantaAvatarModule>(bridge_->appContext()->modules()[0]);
    window_ = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    root_ = std::make_shared<UIViewController>();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // `shutDown` clears `bridge_`, so a test that has already destroyed the bridge skips this
    // step.
    if (bridge_) bridge_->shutdown();
    // A test that stopped at a failed assertion may leave a screen up; it is closed without
    // animation so that nothing has to be waited for.
    if (root_->presentedViewController()) root_->dismissViewControllerAnimated(false);
    if (previousTmp_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", previousTmp_.c_str(), 1);
    fs::remove_all(folder_);
  }

  // Starts a request through the bridge and returns without waiting. The callback shares ownership
  // of the `Call`, so a settlement that arrives late still has somewhere to be counted.
  std::shared_ptr<Call> pick() {
    auto call = std::make_shared<Call>();
    bridge_->call(0, 0, {}, [call](ScriptSettlement s) {
      // The result is stored before the count goes up, so whoever sees `settled()` return true
      // finds the result in place.
      call->result = std::move(s);
      ++call->settlements;
    });
    return call;
  }
  static bool settle(const std::shared_ptr<Call>& call) {
    return RunLoop::runUntil([&] { return call->settled(); }, 10s);
  }
  // Does not wait: the call must be settled already. Tests either run `settle` first or use this
  // directly to prove that the rejection came before the previous step returned.
  static void expectUnavailable(const std::shared_ptr<Call>& call) {
    ASSERT_TRUE(call->settled());
    EXPECT_FALSE(call->result.fulfilled);
    EXPECT_EQ(call->result.error.code, "ERR_AVATAR_UNAVAILABLE");
    EXPECT_EQ(call->result.error.message, "Unable to choose a profile photo");
  }
  // Leaving without a photo is an outcome and not an error, so the call must be fulfilled, with
  // null as its value.
  static void expectNull(const std::shared_ptr<Call>& call) {
    ASSERT_TRUE(call->settled());
    EXPECT_TRUE(call->result.fulfilled) << call->result.error.code;
    EXPECT_TRUE(call->result.value.isNull());
  }

  // Waits until the controller is up and its presentation has finished.
  static bool shown(const std::function<std::shared_ptr<UIViewController>()>& controller) {
    // The controller is fetched anew on each pass, since the module may not have created it when
    // the wait begins. Waiting for the presentation to end matters because a tap or dismissal
    // during the animation would test another state.
    return RunLoop::runUntil(
        [&] {
          auto c = controller();
          return c && c->presentingViewController() && !c->isBeingPresented();
        },
        10s);
  }
  bool pickerShown() {
    return shown([this] { return module_->currentPicker(); });
  }
  bool cropShown() {
    return shown([this] { return module_->currentCropController(); });
  }
  // Screens may close with animation, so this waits for the root to be free instead of looking
  // once.
  bool nothingPresented() {
    return RunLoop::runUntil([&] { return !root_->presentedViewController(); }, 10s);
  }
  // TMPDIR points at this folder, so a temporary file that the module made there and did not
  // remove keeps it from being empty and the wait runs out.
  bool temporaryIsEmpty() {
    return RunLoop::runUntil([&] { return fs::is_empty(folder_ / "tmp"); }, 5s);
  }
  std::shared_ptr<NSURL> url(const std::string& name) {
    return NSURL::fileURLWithPath((folder_ / name).string());
  }
  // Ends the module's life in the middle of a test. Clearing the pointer also keeps TearDown from
  // shutting the same bridge down again.
  void shutDown() {
    bridge_->shutdown();
    bridge_ = nullptr;
  }

  fs::path folder_;
  std::string previousTmp_;
  std::shared_ptr<ModuleBridge> bridge_;
  std::shared_ptr<OrvantaAvatarModule> module_;
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIViewController> root_;
};

// Follows one request from picker to crop screen to result, with a competing call in between and a
// further call afterwards to show that the module is free again.
TEST_F(OrvantaAvatarModuleTest, APickedAndConfirmedPhotoResolvesWithItsJpeg) {
  const auto call = pick();
  ASSERT_TRUE(pickerShown());
  const auto picker = module_->currentPicker();
  EXPECT_EQ(picker->configuration().selectionLimit, 1);
  EXPECT_EQ(picker->configuration().filter->typeIdentifier(), "public.image");
  EXPECT_EQ(picker->configuration().preferredAssetRepresentationMode,
            PHPickerConfigurationAssetRepresentationMode::current);
  // Both delegates must be the same object, so that a swipe reaches whoever handles the picker's
  // answer. The cast brings the two interface pointers to one type before they are compared.
  EXPECT_EQ(picker->presentationController()->delegate().get(),
            dynamic_cast<UIAdaptivePresentationControllerDelegate*>(picker->delegate().get()));

  // A second call while one is active is refused at once; the first goes on.
  const auto second = pick();
  ASSERT_TRUE(settle(second));
  expectUnavailable(second);

  ASSERT_TRUE(picker->userPickFiles({url("photo.jpg")}));
  ASSERT_TRUE(cropShown());
  const auto crop = module_->currentCropController();
  EXPECT_FALSE(module_->currentPicker());
  // Turned upright by its orientation: 400 wide, 600 high.
  EXPECT_EQ(crop->imageView()->image()->size().width, 512 * 400 / 600);
  // The longer side is brought down to 512 and the other follows in proportion: 600 becomes 512,
  // and 400 becomes 512 * 400 / 600 = 341 in whole numbers.
  EXPECT_EQ(crop->imageView()->image()->size().height, 512);
  // The temporary folder must be empty while the crop screen is still open, not just once the
  // request has ended.
  EXPECT_TRUE(temporaryIsEmpty());
  EXPECT_FALSE(call->settled());

  ASSERT_TRUE(crop->confirmButton()->userTap());
  ASSERT_TRUE(settle(call));
  ASSERT_TRUE(call->result.fulfilled) << call->result.error.code;
  // `rfind` with position 0 can match at the very start only, so this checks the prefix without
  // searching the rest of the long string.
  EXPECT_EQ(call->result.value.as<std::string>().rfind("data:image/jpeg;base64,", 0), 0u);
  EXPECT_FALSE(module_->hasPendingRequest());
  EXPECT_FALSE(module_->currentLoading());
  EXPECT_TRUE(nothingPresented());

  // Settled, the module takes the next call.
  const auto next = pick();
  ASSERT_TRUE(pickerShown());
  ASSERT_TRUE(module_->currentPicker()->userCancel());
  ASSERT_TRUE(settle(next));
  expectNull(next);
  // Each of the three calls has settled at least once by now, so a total of 3 means that none
  // settled twice.
  EXPECT_EQ(call->settlements + second->settlements + next->settlements, 3);
}

TEST_F(OrvantaAvatarModuleTest, EveryWayOfLeavingWithoutAPhotoResolvesWithNull) {
  // Cancel in the picker: it closes with animation, then the call resolves.
  auto call = pick();
  ASSERT_TRUE(pickerShown());
  ASSERT_TRUE(module_->currentPicker()->userCancel());
  ASSERT_TRUE(settle(call));
  expectNull(call);
  EXPECT_TRUE(nothingPresented());

  // Swiped down.
  call = pick();
  ASSERT_TRUE(pickerShown());
  // A swipe is reported through the presentation controller and not as a picker result, so it
  // takes a different way to the same null.
  ASSERT_TRUE(module_->currentPicker()->presentationController()->userSwipeDown());
  ASSERT_TRUE(settle(call));
  expectNull(call);
  EXPECT_TRUE(nothingPresented());

  // Cancel on the crop screen.
  call = pick();
  ASSERT_TRUE(pickerShown());
  ASSERT_TRUE(module_->currentPicker()->userPickFiles({url("photo.jpg")}));
  ASSERT_TRUE(cropShown());
  ASSERT_TRUE(module_->currentCropController()->cancelButton()->userTap());
  ASSERT_TRUE(settle(call));
  expectNull(call);
  EXPECT_FALSE(module_->currentCropController());
  EXPECT_TRUE(nothingPresented());
}

TEST_F(OrvantaAvatarModuleTest, FilesThatAreNoUsablePictureAreRefusedBeforeTheCropScreen) {
  std::ofstream(folder_ / "notes.txt") << "not a picture";
  // A well-formed JPEG of 8000 * 5001 = 40,008,000 pixels, refused for its size and not for its
  // content.
  testing::writeSolidImage(folder_ / "huge.jpg", testing::ImageFormat::jpeg, 8000, 5001, {});
  {
    // The output stream is a temporary that closes at the end of the statement, so the whole copy
    // is on disk before it is cut.
    std::ofstream(folder_ / "cut.jpg", std::ios::binary)
        << std::ifstream(folder_ / "photo.jpg").rdbuf();
  }
  // The first half still begins like a JPEG, but the picture data ends early. A check of the
  // file's start alone would let it through.
  fs::resize_file(folder_ / "cut.jpg", fs::file_size(folder_ / "photo.jpg") / 2);
  for (const char* name : {"notes.txt", "huge.jpg", "cut.jpg"}) {
    SCOPED_TRACE(name);
    const auto call = pick();
    ASSERT_TRUE(pickerShown());
    ASSERT_TRUE(module_->currentPicker()->userPickFiles({url(name)}));
    ASSERT_TRUE(settle(call));
    expectUnavailable(call);
    EXPECT_FALSE(module_->currentCropController());
    EXPECT_TRUE(nothingPresented());
    EXPECT_TRUE(temporaryIsEmpty());
  }
}

TEST_F(OrvantaAvatarModuleTest, WithoutAPresenterNothingIsShown) {
  // Called directly, in the same turn as the change of screens.
  auto pickNow = [this] {
    auto call = std::make_shared<Call>();
    // Goes past the bridge, so `pick` runs before the screens can move on. The checks below do not
    // wait either, so the refusal has to come within the call itself.
    module_->pick(Promise([call](ScriptSettlement s) {
      call->result = std::move(s);
      ++call->settlements;
    }));
    return call;
  };
  // The view controller in front is still being presented, then being dismissed.
  auto modal = std::make_shared<UIViewController>();
  root_->presentViewController(modal, true);
  expectUnavailable(pickNow());
  ASSERT_TRUE(RunLoop::runUntil([&] { return !modal->isBeingPresented(); }, 5s));
  // The animated dismissal is still under way when the next line picks; the root is not yet free
  // to present on.
  modal->dismissViewControllerAnimated(true);
  expectUnavailable(pickNow());
  EXPECT_TRUE(nothingPresented());

  // No view controller in front at all.
  window_->setRootViewController(nullptr);
  expectUnavailable(pickNow());
  EXPECT_FALSE(module_->hasPendingRequest());
}

// Destroy in each state: the active call is rejected exactly once, the screens are closed, and
// what arrives late presents and settles nothing.
TEST_F(OrvantaAvatarModuleTest, DestroyWhilePicking) {
  const auto call = pick();
  ASSERT_TRUE(pickerShown());
  // Held here because the module lets go of its picker on destroy, and the checks below need the
  // object.
  const auto picker = module_->currentPicker();
  shutDown();
  expectUnavailable(call);
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_FALSE(picker->delegate());
  EXPECT_FALSE(picker->userCancel());
  // The condition is never true, so the loop simply runs for 50 ms and gives any late work its
  // chance to settle the call again.
  RunLoop::runUntil([] { return false; }, 50ms);
  EXPECT_EQ(call->settlements, 1);
}

TEST_F(OrvantaAvatarModuleTest, DestroyWhileLoading) {
  // The image queue is held up, so the load waits on it.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  // Blocks the image queue until `release` is set. The predicate makes the wait end correctly even
  // if the notification comes first or the thread wakes without one.
  module_->queueForImages()->async([&] {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return release; });
  });
  const auto call = pick();
  ASSERT_TRUE(pickerShown());
  ASSERT_TRUE(module_->currentPicker()->userPickFiles({url("photo.jpg")}));
  // Shutting down before this point would test the picking state again; the load must have begun.
  ASSERT_TRUE(RunLoop::runUntil([&] { return module_->currentLoading() != nullptr; }, 10s));
  const auto loading = module_->currentLoading();
  const auto module = module_;
  shutDown();
  expectUnavailable(call);
  EXPECT_TRUE(loading->isCancelled());
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  // The decoded picture comes back to a module that is gone from the bridge: nothing shows.
  RunLoop::runUntil([] { return false; }, 300ms);
  EXPECT_FALSE(root_->presentedViewController());
  EXPECT_FALSE(module->currentCropController());
  EXPECT_EQ(call->settlements, 1);
  // The cancelled load must clear its temporary file too, although its result is no longer wanted.
  EXPECT_TRUE(temporaryIsEmpty());
}

TEST_F(OrvantaAvatarModuleTest, DestroyWhileCropping) {
  const auto call = pick();
  ASSERT_TRUE(pickerShown());
  ASSERT_TRUE(module_->currentPicker()->userPickFiles({url("photo.jpg")}));
  ASSERT_TRUE(cropShown());
  const auto crop = module_->currentCropController();
  shutDown();
  expectUnavailable(call);
  EXPECT_FALSE(root_->presentedViewController());
  // Its buttons do nothing now: the screen is gone from the window.
  EXPECT_FALSE(crop->confirmButton()->userTap());
  // Calls the handler directly, past the button that refused the tap, to show that the handler
  // itself settles nothing after destroy.
  crop->confirmTapped();
  RunLoop::runUntil([] { return false; }, 50ms);
  EXPECT_EQ(call->settlements, 1);
}

TEST_F(OrvantaAvatarModuleTest, AfterDestroyPickIsRefused) {
  // Destroys the module alone. The bridge stays up, so the next call still reaches the module and
  // has to be refused there.
  module_->destroy();
  RunLoop::runUntil([] { return false; }, 20ms);
  const auto call = pick();
  ASSERT_TRUE(settle(call));
  expectUnavailable(call);
  EXPECT_FALSE(root_->presentedViewController());
}

}  // namespace
}  // namespace orvanta
