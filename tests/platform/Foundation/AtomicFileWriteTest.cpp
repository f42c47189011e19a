/*
 * Checks two ways of putting a whole file in place: writeFileAtomically, which replaces an
 * existing file, and createFileAtomically, which refuses to. Both return an error that tests as
 * false on success, hence the ASSERT_FALSE around calls that should work. Each test lists its own
 * temporary folder at the end, so a leftover temporary file would appear as an extra name.
 */
#include "Foundation/AtomicFileWrite.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RunApp.h"
#include "TestText.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

// Directory iteration has no specified order, so the names are sorted to compare with a fixed
// list.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class AtomicFileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testing::makeTemporaryFolder(); }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(AtomicFileWriteTest, CreatesThenReplacesWholeKeepingPermissions) {
  const auto file = folder_ / "notes.txt";
  ASSERT_FALSE(writeFileAtomically(file, "first version"));
  EXPECT_EQ(readFile(file), "first version");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The explicit length keeps the embedded zero byte: 3 + 1 + 5 = 9. Without it the string would
  // end after "two".
  ASSERT_FALSE(writeFileAtomically(file, std::string("two\0bytes", 9)));
  EXPECT_EQ(readFile(file), std::string("two\0bytes", 9));
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(folder_), std::vector<std::string>{"notes.txt"});
}

// The disk fills up halfway through the new contents (a file-size limit plays the full disk).
TEST_F(AtomicFileWriteTest, FailedWriteLeavesOldFileWholeAndNoTemporaryFile) {
  const auto file = folder_ / "notes.txt";
  ASSERT_FALSE(writeFileAtomically(file, "old contents"));

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
  // write fails with an error that can be checked.
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise it again. The
  // 1048576 bytes written below cross 4096 early on.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto error = writeFileAtomically(file, std::string(1 << 20, 'x'));
  // The limit covers the whole process, so it is lifted before any expectation can fail and write
  // its report.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(error, std::errc::file_too_large);
  EXPECT_EQ(readFile(file), "old contents");
  EXPECT_EQ(entries(folder_), std::vector<std::string>{"notes.txt"});
}

TEST_F(AtomicFileWriteTest, ReportsWhyItFailedAndTouchesNothing) {
  fs::create_directory(folder_ / "folder");
  EXPECT_EQ(writeFileAtomically(folder_ / "missing/notes.txt", "x"),
            std::errc::no_such_file_or_directory);
  EXPECT_EQ(writeFileAtomically(folder_ / "folder", "x"), std::errc::is_a_directory);
  EXPECT_TRUE(fs::is_empty(folder_ / "folder"));
  EXPECT_EQ(entries(folder_), std::vector<std::string>{"folder"});
}

TEST_F(AtomicFileWriteTest, CreatesAPrivateFileButNeverReplacesOne) {
  const auto file = folder_ / "key";
  EXPECT_FALSE(createFileAtomically(file, "first"));
  // The mask keeps the nine read, write and execute bits, of which exactly 0600 must be set.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(createFileAtomically(file, "second"), std::errc::file_exists);
  EXPECT_EQ(readFile(file), "first");
  EXPECT_EQ(entries(folder_), std::vector<std::string>{"key"});
}

}  // namespace
}  // namespace orvanta
