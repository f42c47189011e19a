// The picked file's loading: the limits in their order, the decoded picture upright and small,
// and only ever the first and primary image of a file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Foundation/NSError.h"
#include "ImageFixtures.h"
#include "OrvantaAvatar/AvatarImage.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::ImageFormat;
using testing::near;
using testing::pixelAt;
using testing::Rgba;

// Runs AvatarImage::loadDownsampled on files written to a scratch folder, which the fixture makes
// before each test and removes after it. The tests write pictures with the testing helpers and
// load them by file URL, then check the bitmap's size and a few sampled pixels, or ask refused()
// whether the load threw InvalidImage::invalid. The colours here lie far apart, so a comparison
// with some tolerance still tells them from one another after lossy encoding. Where position
// matters, upright() gives each quarter its own colour, and the sample points sit well inside the
// quarters.
constexpr Rgba kRed{220, 30, 30}, kGreen{30, 200, 40}, kBlue{30, 40, 220}, kWhite{250, 250, 250};

class AvatarImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process share the path, so each relies on the TearDown before it.
    folder_ = fs::temp_directory_path() / ("avatar-image-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path file(const std::string& name) const { return folder_ / name; }
  static std::shared_ptr<NSURL> url(const fs::path& path) {
    return NSURL::fileURLWithPath(path.string());
  }
  // True only for InvalidImage::invalid. An NSError is not caught here, so it leaves the helper
  // and fails the test instead of counting as a refusal.
  static bool refused(const fs::path& path) {
    try {
      AvatarImage::loadDownsampled(url(path));
      return false;
    } catch (const AvatarImage::InvalidImage& e) {
      return e == AvatarImage::InvalidImage::invalid;
    }
  }

  fs::path folder_;
};

// A file whose bytes are a small JPEG followed by zeros, to the given length.
void writePadded(const fs::path& jpeg, const fs::path& out, std::uintmax_t length) {
  fs::copy_file(jpeg, out);
  // resize_file adds zeros when it grows a file and cuts the tail when it shrinks one. The
  // damaged-files test uses the second case, passing half the file's size.
  fs::resize_file(out, length);
}

TEST_F(AvatarImageTest, LimitsAreInclusiveAndCheckedBeforeDecoding) {
  testing::writeSolidImage(file("small.jpg"), ImageFormat::jpeg, 40, 30, kRed);
  std::ofstream(file("empty.jpg")).flush();
  // 16 MiB is 16 * 1024 * 1024 = 16777216 bytes, the largest length accepted. The next file is one
  // byte longer and otherwise the same, so only its length can get it refused.
  writePadded(file("small.jpg"), file("16MiB.jpg"), 16777216);
  writePadded(file("small.jpg"), file("16MiB+1.jpg"), 16777217);
  fs::create_directory(file("folder.jpg"));
  // The link's target is accepted under its own name, so a refusal here comes from the link
  // itself.
  fs::create_symlink(file("small.jpg"), file("link.jpg"));
  std::ofstream(file("text.jpg")) << "just some words, not a picture at all";
  // Real files of the sizes at and past each limit, cheap because they are one colour.
  testing::writeSolidImage(file("8000x5000.jpg"), ImageFormat::jpeg, 8000, 5000, kBlue);
  // 8000 * 5000 is 40,000,000 pixels and is accepted; one more row makes 40,008,000 and is
  // refused. 32768 by 1220 is 39,976,960 pixels, under that count with its long side at the limit.
  // The 32769 files hold few pixels, so it is the side alone that refuses them, once as width and
  // once as height.
  testing::writeSolidImage(file("8000x5001.jpg"), ImageFormat::jpeg, 8000, 5001, kBlue);
  testing::writeSolidImage(file("32768x1220.jpg"), ImageFormat::jpeg, 32768, 1220, kBlue);
  testing::writeSolidImage(file("32769x1.jpg"), ImageFormat::jpeg, 32769, 1, kBlue);
  testing::writeSolidImage(file("1x32769.png"), ImageFormat::png, 1, 32769, kBlue);

  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"small.jpg", true},      {"empty.jpg", false},    {"16MiB.jpg", true},
      {"16MiB+1.jpg", false},   {"folder.jpg", false},   {"link.jpg", false},
      {"text.jpg", false},      {"8000x5000.jpg", true}, {"8000x5001.jpg", false},
      {"32768x1220.jpg", true}, {"32769x1.jpg", false},  {"1x32769.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.accepted) {
      const auto image = AvatarImage::loadDownsampled(url(file(c.name)));
      ASSERT_TRUE(image);
      const auto bitmap = image->CGImage();
      EXPECT_LE(bitmap->width(), 512u);
      EXPECT_LE(bitmap->height(), 512u);
      // At scale 1 a point is a pixel, which is why the size in points can be compared with the
      // bitmap's width.
      EXPECT_EQ(image->scale(), 1);
      EXPECT_EQ(image->size().width, bitmap->width());
    } else {
      EXPECT_TRUE(refused(file(c.name)));
    }
  }
}

// Pictures thinner than the decoder's reduction: each side keeps at least one pixel, in colour
// and in grey, in every format.
TEST_F(AvatarImageTest, ThinPicturesLoadWithAtLeastOnePixelASide) {
  // Scaling the long side to 512 would leave the short one under a pixel: 5000 by 4 gives 4 * 512
  // / 5000 = 0.41, and 32768 by 1 gives 0.016. The expected value is 1, not 0.
  const struct {
    int width, height, thumbnailWidth, thumbnailHeight;
  } shapes[] = {
      {1, 1, 1, 1}, {5000, 4, 512, 1}, {1024, 1, 512, 1}, {3, 4096, 1, 512}, {32768, 1, 512, 1},
  };
  const struct {
    ImageFormat format;
    const char* extension;
  } formats[] = {
      {ImageFormat::jpeg, "jpg"}, {ImageFormat::png, "png"}, {ImageFormat::webp, "webp"}};
  for (const auto& s : shapes) {
    for (const auto& f : formats) {
      // WebP holds at most 16,383 pixels a side.
      if (f.format == ImageFormat::webp && std::max(s.width, s.height) > 16383) continue;
      for (const bool grey : {false, true}) {
        const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height) +
                                 (grey ? "-grey." : ".") + f.extension;
        SCOPED_TRACE(name);
        if (grey)
          testing::writeSolidGreyImage(file(name), f.format, s.width, s.height, 200);
        else
          testing::writeSolidImage(file(name), f.format, s.width, s.height, kGreen);
        const auto bitmap = AvatarImage::loadDownsampled(url(file(name)))->CGImage();
        EXPECT_EQ(int(bitmap->width()), s.thumbnailWidth);
        EXPECT_EQ(int(bitmap->height()), s.thumbnailHeight);
        EXPECT_TRUE(near(pixelAt(*bitmap, 0, 0), grey ? Rgba{200, 200, 200} : kGreen));
      }
    }
  }
}

TEST_F(AvatarImageTest, AMissingFileThrowsTheFileSystemsError) {
  try {
    // A missing file must stay distinct from a bad picture: an InvalidImage thrown here would pass
    // the catch below and fail the test.
    AvatarImage::loadDownsampled(url(file("nothing-here.jpg")));
    FAIL() << "loaded a file that is not there";
  } catch (const NSError& e) {
    EXPECT_EQ(e.domain, NSCocoaErrorDomain);
    EXPECT_EQ(e.code, 260);
  }
}

TEST_F(AvatarImageTest, DamagedFilesWithSoundHeadersAreRefused) {
  testing::writeImage(file("photo.jpg"), ImageFormat::jpeg, 640, 480, [](int x, int y) {
    return Rgba{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)};
  });
  testing::writeImage(file("photo.png"), ImageFormat::png, 300, 200, [](int x, int y) {
    return Rgba{std::uint8_t(x * 7), std::uint8_t(y * 3), std::uint8_t(x ^ y)};
  });
  for (const char* name : {"photo.jpg", "photo.png"}) {
    SCOPED_TRACE(name);
    // The whole file has to load first; otherwise the refusal of its cut copy would prove nothing
    // about the damage.
    ASSERT_TRUE(AvatarImage::loadDownsampled(url(file(name))));
    const auto size = fs::file_size(file(name));
    const fs::path truncated = file(std::string("truncated-") + name);
    writePadded(file(name), truncated, size / 2);
    EXPECT_TRUE(refused(truncated));
  }
  // Markers where the compressed data should be: the decoder finds the damage.
  {
    // Opening for both in and out keeps the contents, where out alone would empty the file. The
    // write replaces 20 bytes in place, and the closing brace flushes and closes the stream before
    // the file is loaded.
    std::fstream damaged(file("photo.jpg"), std::ios::in | std::ios::out | std::ios::binary);
    damaged.seekp(static_cast<std::streamoff>(fs::file_size(file("photo.jpg")) / 3));
    damaged.write(std::string(20, '\xFF').data(), 20);
  }
  EXPECT_TRUE(refused(file("photo.jpg")));

  // A header that claims far more pixels than the file holds is refused without an attempt to
  // decode them.
  testing::writePngHead(file("huge-head.png"), 20000, 20000);
  // Each side is within the 32768 limit, but 20000 * 20000 is 400,000,000 pixels, ten times the
  // count accepted above.
  EXPECT_TRUE(refused(file("huge-head.png")));
}

// The picture as it should look, with a colour in each quarter so that any turn or mirror shows.
Rgba upright(int x, int y, int width, int height) {
  const bool right = x >= width / 2, bottom = y >= height / 2;
  return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

TEST_F(AvatarImageTest, EveryExifOrientationComesBackUpright) {
  // Upright size; the stored pixels are turned back so that the orientation undoes it.
  for (const auto& [width, height] : {std::pair{96, 64}, std::pair{1200, 800}}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE("orientation " + std::to_string(orientation) + ", " + std::to_string(width));
      // Orientations 5 to 8 exchange the axes, so a 96 by 64 picture is stored as 64 by 96.
      const bool swapped = orientation >= 5;
      const int storedWidth = swapped ? height : width, storedHeight = swapped ? width : height;
      // Where the pixel stored at (sx, sy) is shown once the orientation is applied.
      auto shown = [&](int sx, int sy) -> std::pair<int, int> {
        const int w = storedWidth, h = storedHeight;
        // For example, orientation 6 with 64 by 96 stored pixels shows stored (0, 0) at (95, 0),
        // the top right corner, and stored (0, 95) at (0, 0).
        switch (orientation) {
          case 2:
            return {w - 1 - sx, sy};
          case 3:
            return {w - 1 - sx, h - 1 - sy};
          case 4:
            return {sx, h - 1 - sy};
          case 5:
            return {sy, sx};
          case 6:
            return {h - 1 - sy, sx};
          case 7:
            return {h - 1 - sy, w - 1 - sx};
          case 8:
            return {sy, w - 1 - sx};
          default:
            return {sx, sy};
        }
      };
      // The second size uses the same eight names again, so writeImage has to replace a file that
      // exists.
      const fs::path path = file("o" + std::to_string(orientation) + ".jpg");
      testing::writeImage(
          path, ImageFormat::jpeg, storedWidth, storedHeight,
          [&](int sx, int sy) {
            // Each stored pixel takes the colour of the place where it will be shown, so a loader
            // that ignores or misreads the orientation puts the wrong colours in the quarters.
            const auto [x, y] = shown(sx, sy);
            return upright(x, y, width, height);
          },
          orientation);

      const auto bitmap = AvatarImage::loadDownsampled(url(path))->CGImage();
      const int scale = width > 512 ? 512 : width;
      EXPECT_EQ(int(bitmap->width()), scale);
      // Integer division rounds down: 800 * 512 / 1200 = 341.3 gives 341. The 96 by 64 picture
      // keeps its size.
      EXPECT_EQ(int(bitmap->height()), height * scale / width);
      const int w = int(bitmap->width()), h = int(bitmap->height());
      EXPECT_TRUE(near(pixelAt(*bitmap, w / 4, h / 4), kRed));
      EXPECT_TRUE(near(pixelAt(*bitmap, 3 * w / 4, h / 4), kGreen));
      EXPECT_TRUE(near(pixelAt(*bitmap, w / 4, 3 * h / 4), kBlue));
      EXPECT_TRUE(near(pixelAt(*bitmap, 3 * w / 4, 3 * h / 4), kWhite));
    }
  }
}

TEST_F(AvatarImageTest, EachFormatDecodesToAtMost512PixelsASide) {
  const struct {
    ImageFormat format;
    const char* name;
  } formats[] = {{ImageFormat::jpeg, "a.jpg"},  {ImageFormat::png, "a.png"},
                 {ImageFormat::webp, "a.webp"}, {ImageFormat::gif, "a.gif"},
                 {ImageFormat::tiff, "a.tiff"}, {ImageFormat::heic, "a.heic"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    testing::writeImage(file(f.name), f.format, 1000, 600,
                        [](int x, int y) { return upright(x, y, 1000, 600); });
    const auto bitmap = AvatarImage::loadDownsampled(url(file(f.name)))->CGImage();
    EXPECT_EQ(bitmap->width(), 512u);
    // 600 * 512 / 1000 = 307.2, rounded down. The samples below are near the centres of the first
    // and last quarters, away from the blended edges.
    EXPECT_EQ(bitmap->height(), 307u);
    EXPECT_TRUE(near(pixelAt(*bitmap, 128, 76), kRed, 40));
    EXPECT_TRUE(near(pixelAt(*bitmap, 384, 230), kWhite, 40));
  }
  // A picture decoded at full size and large, whose scaling is shared out between threads.
  testing::writeImage(file("large.png"), ImageFormat::png, 2400, 1000,
                      [](int x, int y) { return upright(x, y, 2400, 1000); });
  const auto large = AvatarImage::loadDownsampled(url(file("large.png")))->CGImage();
  EXPECT_EQ(large->width(), 512u);
  // 1000 * 512 / 2400 = 213.3, rounded down.
  EXPECT_EQ(large->height(), 213u);
  EXPECT_TRUE(near(pixelAt(*large, 128, 53), kRed, 40));
  EXPECT_TRUE(near(pixelAt(*large, 384, 160), kWhite, 40));
  // A small picture keeps its size: nothing is enlarged.
  testing::writeSolidImage(file("tiny.png"), ImageFormat::png, 20, 10, kGreen);
  const auto tiny = AvatarImage::loadDownsampled(url(file("tiny.png")))->CGImage();
  EXPECT_EQ(tiny->width(), 20u);
  EXPECT_EQ(tiny->height(), 10u);
}

TEST_F(AvatarImageTest, TransparencyKeepsItsAlpha) {
  testing::writeImage(file("alpha.png"), ImageFormat::png, 800, 800, [](int x, int) {
    return x < 400 ? Rgba{200, 0, 0, 255} : Rgba{0, 0, 200, 0};
  });
  const auto bitmap = AvatarImage::loadDownsampled(url(file("alpha.png")))->CGImage();
  EXPECT_TRUE(near(pixelAt(*bitmap, 100, 256), Rgba{200, 0, 0, 255}, 4));
  // The edge at x = 400 lands at 256 after scaling, so 100 and 400 are well inside the opaque and
  // the clear half. Only alpha is checked here, as the colour of a fully transparent pixel does
  // not show.
  EXPECT_LE(pixelAt(*bitmap, 400, 256).a, 4);
}

TEST_F(AvatarImageTest, OnlyTheFirstFrameOfAnAnimationIsRead) {
  testing::writeAnimatedGif(file("frames.gif"), 64, 48, {kRed, kBlue, kGreen});
  const auto bitmap = AvatarImage::loadDownsampled(url(file("frames.gif")))->CGImage();
  EXPECT_EQ(bitmap->width(), 64u);
  EXPECT_EQ(bitmap->height(), 48u);
  // Each frame has its own colour, so blue or green here would mean a later frame was read.
  EXPECT_TRUE(near(pixelAt(*bitmap, 32, 24), kRed));
}

TEST_F(AvatarImageTest, AHeicFileGivesItsPrimaryImageNeverItsStoredThumbnail) {
  // A thumbnail big enough that a decoder looking for a shortcut would take it.
  testing::writeHeicWithThumbnail(file("photo.heic"), 1280, 960, kBlue, 640, kRed);
  const auto bitmap = AvatarImage::loadDownsampled(url(file("photo.heic")))->CGImage();
  EXPECT_EQ(bitmap->width(), 512u);
  EXPECT_EQ(bitmap->height(), 384u);
  // The colour is what tells the two images apart: the thumbnail's 640 pixels would also be enough
  // for a 512 pixel result, but it is red.
  EXPECT_TRUE(near(pixelAt(*bitmap, 256, 192), kBlue));
}

}  // namespace
}  // namespace orvanta
