/*
 * Checks where the host delegate finds the script bundle: a location already set on the bridge
 * comes first, then main.jsbundle in the main package, and otherwise the result is null. Each
 * table row sets up one of these situations, and a counting subclass shows whether the default
 * lookup was made at all.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Foundation/NSBundle.h"
#include "RunApp.h"
#include "app/HostDelegate.h"

namespace orvanta {
namespace {

// Counts how often the default location is asked, to show when the package is consulted.
class CountingHostDelegate : public HostDelegate {
 public:
  // Counting works because sourceURLForBridge reaches this override through the virtual call; the
  // real lookup still gives the result.
  std::shared_ptr<NSURL> bundleURL() override {
    ++asked;
    return HostDelegate::bundleURL();
  }
  int asked = 0;
};

TEST(HostDelegate, FindsTheBundle) {
  const std::string withResource = testing::makeTemporaryFolder();
  std::ofstream(withResource + "/main.jsbundle") << "// bundle";
  const std::string withoutResource = testing::makeTemporaryFolder();
  const auto given = NSURL::fileURLWithPath("/somewhere/else.jsbundle");

  struct Case {
    const char* name;
    std::string package;
    std::shared_ptr<NSURL> bridgeURL;
    std::string expectedPath;  // empty: no location
    int expectedAsks;
  };
  const Case cases[] = {
      {"bridge location wins", withResource, given, "/somewhere/else.jsbundle", 0},
      {"package resource", withResource, nullptr, withResource + "/main.jsbundle", 1},
      {"nothing anywhere", withoutResource, nullptr, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NSBundle::setMainBundlePath(c.package);
    CountingHostDelegate delegate;
    ScriptHostBridge bridge;
    bridge.setBundleURL(c.bridgeURL);
    auto url = delegate.sourceURLForBridge(bridge);
    if (c.expectedPath.empty()) {
      EXPECT_EQ(url, nullptr);
    } else {
      ASSERT_NE(url, nullptr);
      EXPECT_TRUE(url->isFileURL());
      EXPECT_EQ(url->path(), c.expectedPath);
    }
    if (c.bridgeURL) {
      // Comparing shared pointers compares identity, so an equal copy of the URL would fail.
      EXPECT_EQ(url, c.bridgeURL);
    }
    EXPECT_EQ(delegate.asked, c.expectedAsks);
  }
  std::filesystem::remove_all(withResource);
  std::filesystem::remove_all(withoutResource);
}

}  // namespace
}  // namespace orvanta
