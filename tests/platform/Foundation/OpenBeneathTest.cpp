#include "Foundation/OpenBeneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "RunApp.h"

namespace {

namespace fs = std::filesystem;

// A folder with a file, a subfolder, and links inside and out; opened beneath it, no link is
// followed and no path leads above it, whichever way the kernel lets it be done.
class OpenBeneathTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    top_ = orvanta::testing::makeTemporaryFolder();
    fs::create_directories(top_ / "root/sub");
    fs::create_directories(top_ / "outside");
    std::ofstream(top_ / "root/sub/file.txt") << "inside";
    std::ofstream(top_ / "outside/secret.txt") << "secret";
    fs::create_symlink(top_ / "outside", top_ / "root/out");
    fs::create_symlink("sub", top_ / "root/in");
    fs::create_symlink("file.txt", top_ / "root/sub/alias.txt");
    root_ = FileDescriptor(::open((top_ / "root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(root_.valid());
  }
  void TearDown() override { fs::remove_all(top_); }

  // 0 when it opened, else the errno.
  int open(const std::string& relative, int flags = O_RDONLY) {
    FileDescriptor fd = GetParam() ? openBeneath(root_.get(), relative, flags)
                                   : openBeneathByWalk(root_.get(), relative, flags);
    return fd.valid() ? 0 : errno;
  }

  fs::path top_;
  FileDescriptor root_;
};

TEST_P(OpenBeneathTest, FollowsNoLinkAndNeverLeaves) {
  const struct {
    const char* relative;
    int error;
  } cases[] = {
      {"sub/file.txt", 0},
      {"", 0},
      {"sub", 0},
      {"missing/file.txt", ENOENT},
      {"out/secret.txt", ELOOP},  // a link out, on the way
      {"in/file.txt", ELOOP},     // a link that stays inside is not followed either
      {"sub/alias.txt", ELOOP},   // a link as the last component
      {"../outside/secret.txt", EXDEV},
      {"sub/../../outside/secret.txt", EXDEV},
      {"/etc/passwd", EXDEV},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(open(c.relative), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, OpenBeneathTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Openat2" : "Walk"; });

}  // namespace
