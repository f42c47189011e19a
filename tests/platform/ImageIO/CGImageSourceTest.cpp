// Image sources over files made on the spot: what the header says, and the thumbnail options
// each way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Foundation/NSNumber.h"
#include "ImageFixtures.h"
#include "ImageIO/CGImageSource.h"

namespace {

namespace fs = std::filesystem;
using orvanta::testing::ImageFormat;
using orvanta::testing::near;
using orvanta::testing::pixelAt;
using orvanta::testing::Rgba;

// Runs image sources over generated pictures to check header properties, memory use on oversized
// PNG metadata, the formats accepted and the thumbnail options. Failure shows as a null source,
// dictionary or image, so the tests mostly ask whether a result exists before looking into it. The
// two colours tell where a thumbnail's pixels came from: in the HEIC file the main picture is blue
// and the embedded thumbnail red.
constexpr Rgba kRed{220, 30, 30}, kBlue{30, 40, 220};

class CGImageSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("image-source-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  CGImageSourceRef open(const std::string& name) {
    return CGImageSourceCreateWithURL(NSURL::fileURLWithPath((folder_ / name).string()), nullptr);
  }
  // Gives -1 for a null dictionary as well as for a missing key, so a failed read shows up as a
  // wrong number and not as a crash.
  static std::int64_t number(const std::shared_ptr<NSDictionary>& d, const char* key) {
    auto n = d ? d->objectForKeyOfClass<NSNumber>(key) : nullptr;
    return n ? n->longLongValue() : -1;
  }
  fs::path folder_;
};

TEST_F(CGImageSourceTest, PropertiesComeFromTheHeaderAlone) {
  // Only the head of a 20000 by 20000 picture: the sizes are there, the pixels are not.
  orvanta::testing::writePngHead(folder_ / "head.png", 20000, 20000);
  // Stored as 30 by 20 with orientation 6.
  orvanta::testing::writeImage(
      folder_ / "turned.jpg", ImageFormat::jpeg, 30, 20, [](int, int) { return kRed; }, 6);

  const auto head = CGImageSourceCopyPropertiesAtIndex(open("head.png"), 0, nullptr);
  EXPECT_EQ(number(head, kCGImagePropertyPixelWidth), 20000);
  EXPECT_EQ(number(head, kCGImagePropertyPixelHeight), 20000);
  // The same file that yields its sizes yields no thumbnail, because that needs the pixels.
  EXPECT_FALSE(CGImageSourceCreateThumbnailAtIndex(open("head.png"), 0, nullptr));

  const auto turned = CGImageSourceCopyPropertiesAtIndex(open("turned.jpg"), 0, nullptr);
  // Width and height are those stored, not swapped for the orientation; applying it is left to the
  // caller.
  EXPECT_EQ(number(turned, kCGImagePropertyPixelWidth), 30);
  EXPECT_EQ(number(turned, kCGImagePropertyPixelHeight), 20);
  EXPECT_EQ(number(turned, kCGImagePropertyOrientation), 6);
  // The file holds one image, so index 1 is out of range and gives null.
  EXPECT_FALSE(CGImageSourceCopyPropertiesAtIndex(open("turned.jpg"), 1, nullptr));
}

// The process's peak resident memory since the last reset, in bytes.
std::int64_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return -1;
}

void resetPeakResident() {
  // On Linux, writing 5 here lowers the recorded peak to the current resident size. The temporary
  // stream closes at once, so the reset is done on return.
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A picture costs memory in proportion to what it holds, never to what its header claims: a
// chunk that lies about its size, or metadata past the limits, is refused before it is read.
TEST_F(CGImageSourceTest, PngMetadataIsBoundedBeforeItIsAllocated) {
  // The first two rows declare far more than the 180 KiB they hold. The others are honest and
  // bracket the limits: one chunk of 9,000,000 is refused while two of 6,000,000 load, so that
  // refusal is for the single chunk's size; three of 6,000,000 are refused for their total.
  const struct {
    int count;
    std::uint32_t declared;
    std::size_t held;
    bool loads;
  } cases[] = {
      {1, 0x7fffffff, 180 << 10, false}, {1, 1u << 30, 180 << 10, false},
      {1, 9'000'000, 9'000'000, false},  {3, 6'000'000, 6'000'000, false},
      {2, 6'000'000, 6'000'000, true},   {1, 100, 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.declared));
    orvanta::testing::writePngWithText(folder_ / "text.png", c.count, c.declared, c.held);
    // Reset after the fixture is written, so the writer's own memory does not count. The peak read
    // next is then the baseline.
    resetPeakResident();
    const std::int64_t before = peakResidentBytes();
    const auto source = open("text.png");
    // Even a file that is refused opens as a source; the refusal comes when properties or a
    // thumbnail are asked for.
    ASSERT_TRUE(source);
    EXPECT_EQ(CGImageSourceCopyPropertiesAtIndex(source, 0, nullptr) != nullptr, c.loads);
    EXPECT_EQ(CGImageSourceCreateThumbnailAtIndex(source, 0, nullptr) != nullptr, c.loads);
    if (!c.loads) {
      // The peak also catches memory already freed again. Holding all 18,000,000 bytes of the
      // three-chunk file would pass this 16 MiB bound. Files that load are exempt, since they may
      // keep their text.
      EXPECT_LT(peakResidentBytes() - before, 16 << 20);
    }
  }
}

TEST_F(CGImageSourceTest, OnlyTheAllowedFormatsOpen) {
  // The SVG and the PPM are complete small pictures, so it is their format that is refused and not
  // damage.
  std::ofstream(folder_ / "picture.svg")
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)";
  std::ofstream(folder_ / "picture.ppm") << "P3\n1 1\n255\n255 0 0\n";
  std::ofstream(folder_ / "picture.csv") << "1,2,3\n";
  for (const char* name : {"picture.svg", "picture.ppm", "picture.csv", "missing.png"})
    EXPECT_FALSE(open(name)) << name;
}

TEST_F(CGImageSourceTest, ThumbnailOptionsAreHonouredEitherWay) {
  orvanta::testing::writeImage(
      folder_ / "turned.jpg", ImageFormat::jpeg, 600, 400, [](int, int) { return kRed; }, 6);
  orvanta::testing::writeHeicWithThumbnail(folder_ / "two.heic", 1280, 960, kBlue, 640, kRed);
  auto options = [](bool always, bool transform, std::optional<int> max) {
    NSDictionary::Storage entries{
        {kCGImageSourceCreateThumbnailFromImageAlways, NSNumber::numberWithBool(always)},
        {kCGImageSourceCreateThumbnailWithTransform, NSNumber::numberWithBool(transform)},
        {kCGImageSourceShouldCacheImmediately, kCFBooleanTrue}};
    // Without a maximum the key is left out altogether, which tests the default and not some
    // special value.
    if (max) entries[kCGImageSourceThumbnailMaxPixelSize] = NSNumber::numberWithLongLong(*max);
    return std::make_shared<NSDictionary>(entries);
  };
  // The JPEG is stored 600 by 400, so turned it is 400 by 600, and a maximum of 300 halves it to
  // 200 by 300. A maximum of 5000 does not enlarge it. For the HEIC, 1280 by 960 and the embedded
  // 640 by 480 both shrink to 512 by 384, so only the colour shows which was used.
  const struct {
    const char* file;
    bool always, transform;
    std::optional<int> max;
    std::size_t width, height;
    Rgba colour;
  } cases[] = {
      {"turned.jpg", true, true, 300, 200, 300, kRed},
      {"turned.jpg", true, false, 300, 300, 200, kRed},
      {"turned.jpg", true, true, std::nullopt, 400, 600, kRed},
      {"turned.jpg", true, true, 5000, 400, 600, kRed},
      {"two.heic", true, true, 512, 512, 384, kBlue},
      {"two.heic", false, true, 512, 512, 384, kRed},
      {"two.heic", false, true, std::nullopt, 640, 480, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " always " + std::to_string(c.always) + " transform " +
                 std::to_string(c.transform) + " max " + std::to_string(c.max.value_or(0)));
    const auto image =
        CGImageSourceCreateThumbnailAtIndex(open(c.file), 0, options(c.always, c.transform, c.max));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), c.width);
    EXPECT_EQ(image->height(), c.height);
    // The centre lies away from the edges, and near allows for the small colour shifts of lossy
    // compression.
    EXPECT_TRUE(near(pixelAt(*image, int(c.width / 2), int(c.height / 2)), c.colour));
  }
}

}  // namespace
