// The profile photo through the real shell: the simulated user picks a turned JPEG, pans and
// pinches it on the crop screen and confirms; the script's data URL must hold a 256 by 256 JPEG
// showing the square that was in view, as the screenshot taken just before the tap shows it.
// Refusals and cancels settle as the script expects, and an exit while the picker is up ends the
// process at once with the script's code.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "Foundation/NSDataBase64.h"
#include "ImageFixtures.h"
#include "RunApp.h"
#include "TestText.h"
#include "UIKit/UIImage.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

class AvatarEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::canonical(testing::makeTemporaryFolder());
    fs::create_directories(top_ / "flow/photos");
    fs::create_directories(top_ / "tmp");
    fs::create_directories(top_ / "shots");
    previousTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", (top_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (previousTmp_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", previousTmp_.c_str(), 1);
    fs::remove_all(top_);
  }
  testing::AppRun run(const std::string& script, const std::string& flow) {
    std::ofstream(top_ / "flow/flow.yaml") << flow;
    return testing::runApp(
        script,
        {"--flow", (top_ / "flow/flow.yaml").string(), "--screenshots", (top_ / "shots").string()},
        (top_ / "data").string());
  }
  // No copy of a picked file is left behind, in the app's temporary folder or the system's.
  bool noCopiesLeft() const {
    return fs::is_empty(top_ / "tmp") &&
           (!fs::exists(top_ / "data/tmp") || fs::is_empty(top_ / "data/tmp"));
  }
  static std::shared_ptr<UIImage> readImage(const std::string& bytes) {
    return UIImage::imageWithData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }

  fs::path top_;
  std::string previousTmp_;
};

TEST_F(AvatarEndToEndTest, TheConfirmedPhotoIsTheSquareThatWasInView) {
  // Colour follows position across the upright picture, so any shift or turn shows.
  testing::writeImage(
      top_ / "flow/photos/turned.jpg", testing::ImageFormat::jpeg, 1000, 800,
      [](int sx, int sy) {
        const int x = 800 - 1 - sy, y = sx;  // where orientation 6 shows the stored pixel
        return testing::Rgba{std::uint8_t(x * 255 / 800), std::uint8_t(y * 255 / 1000),
                             std::uint8_t(((x / 100) + (y / 100)) % 2 ? 200 : 40)};
      },
      6);
  const auto app = run(R"JS(
host.registerApplication("main", async () => {
  try {
    const url = await host.modules.OrvantaAvatar.pick();
    console.log("AVATAR " + url);
    host.exit(0);
  } catch (error) {
    console.log("FAILED " + error.code + " " + error.message);
    host.exit(3);
  }
});
)JS",
                       R"(steps:
  - waitFor: PHPickerViewController
  - takeScreenshot: picker
  - pick: photos/turned.jpg
  - waitFor: AvatarCropViewController
  - pan: {on: 头像裁剪区域, dx: 40, dy: -70}
  - pinch: {on: 头像裁剪区域, scale: 1.3}
  - takeScreenshot: framed
  - tapOn: 使用照片
)");
  ASSERT_EQ(app.status, 0) << app.out << app.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(app.out, m, std::regex("AVATAR data:image/jpeg;base64,(\\S+)")))
      << app.out;
  const auto jpeg = NSDataFromBase64EncodedString(m[1]);
  ASSERT_TRUE(jpeg);
  const auto avatar = UIImage::imageWithData(*jpeg);
  ASSERT_TRUE(avatar);
  const auto bitmap = avatar->CGImage();
  ASSERT_EQ(bitmap->width(), 256u);
  ASSERT_EQ(bitmap->height(), 256u);

  // The crop square is at (16, 239.5) with a side of 358 points on the 390 by 844 screen, drawn
  // at scale 3. Away from its rounded corners each output pixel shows what the screen showed.
  const auto screen = readImage(testing::readFile(top_ / "shots/framed.png"));
  ASSERT_TRUE(screen);
  const auto shot = screen->CGImage();
  ASSERT_EQ(shot->width(), 1170u);
  int compared = 0, differing = 0;
  for (int v = 16; v < 240; v += 8)
    for (int u = 16; u < 240; u += 8) {
      const double px = (16 + (u + 0.5) * 358 / 256) * 3, py = (239.5 + (v + 0.5) * 358 / 256) * 3;
      const auto a = bitmap->pixelAt(u, v);
      const auto b = shot->pixelAt(std::size_t(px), std::size_t(py));
      ++compared;
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > 40) {
          ++differing;
          break;
        }
    }
  EXPECT_LT(differing, compared / 20) << differing << " of " << compared << " samples differ";
  EXPECT_TRUE(fs::exists(top_ / "shots/picker.png"));
  EXPECT_TRUE(noCopiesLeft());
}

TEST_F(AvatarEndToEndTest, RefusalsAndCancelsSettleAndTheNextPickGoesOn) {
  std::ofstream(top_ / "flow/photos/notes.txt") << "not a picture";
  const auto app = run(R"JS(
host.registerApplication("main", async () => {
  const pick = host.modules.OrvantaAvatar.pick;
  const outcome = (p) => p.then((v) => v, (e) => e.code + ": " + e.message);
  const results = [];
  const first = outcome(pick());
  results.push(await outcome(pick()));  // while the first is active
  results.push(await first);
  results.push(await outcome(pick()));
  results.push(await outcome(pick()));
  console.log("RESULTS " + JSON.stringify(results));
  host.exit(0);
});
)JS",
                       R"(steps:
  - waitFor: PHPickerViewController
  - pick: photos/notes.txt
  - waitFor: PHPickerViewController
  - cancel
  - waitFor: PHPickerViewController
  - swipeDown
)");
  ASSERT_EQ(app.status, 0) << app.out << app.err;
  const std::string unavailable = "\"ERR_AVATAR_UNAVAILABLE: Unable to choose a profile photo\"";
  EXPECT_NE(app.out.find("RESULTS [" + unavailable + "," + unavailable + ",null,null]"),
            std::string::npos)
      << app.out;
  EXPECT_TRUE(noCopiesLeft());
}

// Pictures thinner than the decoder's reduction, in colour and in grey, are framed like any other.
TEST_F(AvatarEndToEndTest, ThinPicturesArePickedAndFramed) {
  testing::writeSolidImage(top_ / "flow/photos/dot.jpg", testing::ImageFormat::jpeg, 1, 1,
                           {30, 200, 40});
  testing::writeSolidGreyImage(top_ / "flow/photos/line.jpg", testing::ImageFormat::jpeg, 5000, 4,
                               200);
  const auto app = run(R"JS(
host.registerApplication("main", async () => {
  try {
    for (let i = 0; i < 2; ++i) console.log("AVATAR " + await host.modules.OrvantaAvatar.pick());
    host.exit(0);
  } catch (error) {
    console.log("FAILED " + error.code);
    host.exit(3);
  }
});
)JS",
                       R"(steps:
  - waitFor: PHPickerViewController
  - pick: photos/dot.jpg
  - waitFor: AvatarCropViewController
  - takeScreenshot: dot
  - tapOn: 使用照片
  - waitFor: PHPickerViewController
  - pick: photos/line.jpg
  - waitFor: AvatarCropViewController
  - tapOn: 使用照片
)");
  ASSERT_EQ(app.status, 0) << app.out << app.err;
  const std::regex dataURL("AVATAR data:image/jpeg;base64,(\\S+)");
  const testing::Rgba expected[] = {{30, 200, 40}, {200, 200, 200}};
  int seen = 0;
  for (auto it = std::sregex_iterator(app.out.begin(), app.out.end(), dataURL);
       it != std::sregex_iterator() && seen < 2; ++it, ++seen) {
    SCOPED_TRACE(seen);
    const auto jpeg = NSDataFromBase64EncodedString((*it)[1]);
    ASSERT_TRUE(jpeg);
    // The framed square's side is the picture's shorter side, 1 pixel, never enlarged.
    const auto bitmap = UIImage::imageWithData(*jpeg)->CGImage();
    ASSERT_EQ(bitmap->width(), 1u);
    ASSERT_EQ(bitmap->height(), 1u);
    EXPECT_TRUE(testing::near(testing::pixelAt(*bitmap, 0, 0), expected[seen]));
  }
  EXPECT_EQ(seen, 2) << app.out;
  EXPECT_TRUE(noCopiesLeft());
}

TEST_F(AvatarEndToEndTest, AnExitWhileThePickerIsUpEndsTheProcessWithTheScriptsCode) {
  const auto started = std::chrono::steady_clock::now();
  const auto app = run(R"JS(
host.registerApplication("main", () => {
  host.modules.OrvantaAvatar.pick().then(
      (v) => console.log("RESOLVED " + v), (e) => console.log("REJECTED " + e.code));
  setTimeout(() => host.exit(7), 300);
});
)JS",
                       R"(steps:
  - waitFor: PHPickerViewController
  - assertVisible: never shown
    timeout: 30
)");
  EXPECT_EQ(app.status, 7) << app.out << app.err;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(app.out.find("RESOLVED"), std::string::npos) << app.out;
}

TEST_F(AvatarEndToEndTest, TheExampleAppsProfileFlowRunsThrough) {
  const auto app = testing::runPackage({"--flow", testing::examplesPath() + "/flows/avatar.yaml",
                                        "--screenshots", (top_ / "shots").string()});
  ASSERT_EQ(app.status, 0) << app.out << app.err;
  std::size_t chosen = 0;
  for (auto at = app.out.find("chose a profile photo ("); at != std::string::npos;
       at = app.out.find("chose a profile photo (", at + 1))
    ++chosen;
  EXPECT_EQ(chosen, 2u) << app.out;
  for (const char* shot :
       {"photo-picker", "crop-first-framing", "crop-framed", "profile", "profile-beach"})
    EXPECT_TRUE(fs::exists(top_ / "shots" / (std::string(shot) + ".png"))) << shot;
  EXPECT_TRUE(fs::is_empty(top_ / "tmp"));
}

}  // namespace
}  // namespace orvanta
