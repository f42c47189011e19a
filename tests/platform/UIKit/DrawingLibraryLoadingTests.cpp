/*
 * Checks that drawing libraries are loaded on first use, and that a library that cannot be had
 * fails the same way each time. The first test reads the process's memory map between steps:
 * nothing at the start, the text libraries after a label is measured, the JPEG library after an
 * image is encoded. Its steps must keep this order, as each absence has to be checked before the
 * use that ends it. The second test drives the loader directly with small function tables.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "LazyLibrary/LazyLibrary.h"
#include "Dispatch/Dispatch.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"

namespace {

// Searches the whole map for a part of a name, so "libpango" is also found in libpangocairo. The
// map is read anew on each call, as it changes while the test runs.
bool isMapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(library) != std::string::npos;
}

// Each test runs in a process of its own, so what is mapped at its start is what launch loaded.
TEST(DrawingLibraryLoading, EachLibraryLoadsWithItsFirstUse) {
  RunLoop::adoptCurrentThreadAsMain();
  // Asserted, because a library mapped from the start would make the later checks meaningless.
  for (const char* library : {"libcairo", "libpango", "libfontconfig", "libturbojpeg", "libpng"})
    ASSERT_FALSE(isMapped(library)) << library << " was loaded at launch";

  auto label = std::make_shared<UILabel>();
  label->setText("Measured");
  EXPECT_GT(label->sizeThatFits({1000, 1000}).width, 0);
  EXPECT_TRUE(isMapped("libpangocairo"));
  EXPECT_TRUE(isMapped("libcairo"));
  EXPECT_FALSE(isMapped("libturbojpeg"));

  auto format = UIGraphicsImageRendererFormat::defaultFormat();
  // At scale 1 a point is a pixel, so the 8 by 8 fill covers the pixel read at (4, 4).
  format->setScale(1);
  auto image = UIGraphicsImageRenderer({8, 8}, format).imageWithActions([](auto& context) {
    context.fillRect(CGRectMake(0, 0, 8, 8));
  });
  ASSERT_TRUE(image->CGImage());
  // No colour was set, so the fill is expected in opaque black.
  EXPECT_EQ(image->CGImage()->pixelAt(4, 4), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  const auto jpeg = UIImageJPEGRepresentation(image, 0.9);
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_TRUE(isMapped("libturbojpeg"));
  EXPECT_TRUE(UIImage::imageWithData(*jpeg));
}

struct Functions {
  int (*abs)(int);
  double (*missing)(double);
};

void loadAbs(orvanta::LibraryLoader& load, Functions& f) {
  load(f.abs, "abs");
}

void loadAbsAndAMissingOne(orvanta::LibraryLoader& load, Functions& f) {
  load(f.abs, "abs");
  // A name chosen to be found in no library, so the look-up of the second function fails after the
  // first has succeeded.
  load(f.missing, "orvanta_no_such_function");
}

// A library whose functions are there but whose own set-up fails.
void loadAbsAndFailItsSetUp(orvanta::LibraryLoader& load, Functions& f) {
  load(f.abs, "abs");
  load.fail("libc.so.6 cannot be set up");
}

TEST(DrawingLibraryLoading, ALibraryThatCannotBeHadFailsCleanlyEveryTime) {
  const struct {
    const char* soname;
    orvanta::LazyLibrary<Functions>::Fill fill;
    const char* failure;  // the start of what is said
  } cases[] = {
      {"libcairo-orvanta-missing.so.2", loadAbs,
       "libcairo-orvanta-missing.so.2 cannot be loaded: "},
      {"libc.so.6", loadAbsAndAMissingOne, "libc.so.6 has no function orvanta_no_such_function"},
      {"libc.so.6", loadAbsAndFailItsSetUp, "libc.so.6 cannot be set up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soname);
    orvanta::LazyLibrary<Functions> library(c.soname, c.fill);
    // The second attempt shows that a failed load does not leave a half-filled table to be handed
    // out later.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        library.get();
        ADD_FAILURE() << "a library that cannot be had was used";
      } catch (const orvanta::LibraryUnavailable& e) {
        // rfind from position 0 is a test for the beginning only; the loader's own words may
        // follow and are not compared.
        EXPECT_EQ(std::string(e.what()).rfind(c.failure, 0), 0u) << e.what();
      }
    }
    // Said once on standard error, however often it is asked for.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(library.getOrReport(), nullptr);
    EXPECT_EQ(library.getOrReport(), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind(std::string("Orvanta: ") + c.failure, 0), 0u) << said;
    // The search starts at 1 to pass over the prefix just checked, so any further hit would be a
    // second report.
    EXPECT_EQ(said.find("Orvanta:", 1), std::string::npos) << said;
  }
  // The same table does work with a library that is there. loadAbs fills only abs, so missing must
  // not be called here.
  orvanta::LazyLibrary<Functions> libc("libc.so.6", loadAbs);
  EXPECT_EQ(libc.get().abs(-4), 4);
}

}  // namespace
