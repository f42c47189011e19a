/*
 * Checks that FreeType is absent from the process's memory map at first and present after one font
 * check, even one that rejects its file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RunApp.h"
#include "TestText.h"
#include "modules/shared/FontRegistry/FontRegistry.h"

namespace orvanta {
namespace {

bool isMapped(const std::string& library) {
  return testing::readFile("/proc/self/maps").find(library) != std::string::npos;
}

TEST(FontLibraryLoading, FreeTypeLoadsWithTheFirstCheck) {
  // Stops here on failure, since the last expectation proves nothing if the library was mapped
  // already.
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

}  // namespace
}  // namespace orvanta
