#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "RunApp.h"
#include "modules/shared/FontRegistry/FontRegistry.h"
#include "modules/shared/SharedLibrary/SharedLibrary.h"

namespace orvanta {
namespace {

bool isMapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(library) != std::string::npos;
}

TEST(FontLibraryLoading, FreeTypeLoadsWithTheFirstCheck) {
  ASSERT_FALSE(isMapped("libfreetype")) << "loaded at launch";
  const std::string folder = testing::makeTemporaryFolder();
  std::ofstream(folder + "/notes.ttf") << "not a font at all";
  try {
    checkFontFile(folder + "/notes.ttf");
    ADD_FAILURE() << "a text file passed as a font";
  } catch (FontFileError e) {
    EXPECT_EQ(e, FontFileError::notAFont);
  }
  EXPECT_TRUE(isMapped("libfreetype"));
  std::filesystem::remove_all(folder);
}

TEST(FontLibraryLoading, ALibraryThatCannotBeLoadedFailsCleanly) {
  try {
    FreeType missing({"libfreetype-orvanta-missing.so.6"});
    FAIL() << "loaded a library that does not exist";
  } catch (const SharedLibrary::Unavailable& e) {
    EXPECT_STREQ(e.what(), "libfreetype-orvanta-missing.so.6 cannot be loaded");
  }
  const SharedLibrary c({"libc.so.6"});
  EXPECT_THROW(c.function<void()>("orvanta_no_such_function"), SharedLibrary::Unavailable);
}

}  // namespace
}  // namespace orvanta
