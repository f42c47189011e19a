/*
 * Resolves paths against a set of root folders on a real disk tree and checks which come out
 * inside, outside, invalid or failed, and as what path. The fixture builds the files and links
 * before each test, and the test then makes a confinement over two roots in that tree. A table of
 * paths goes through resolve, and only results that are inside have their path and flags compared.
 * A second test names a root that does not exist.
 */
#include "Foundation/FileConfinement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "RunApp.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using FinalLink = FileConfinement::FinalLink;
using Status = FileConfinement::Status;

// A container with documents and caches, a folder beside it that must stay out of reach, and
// links of every kind: out and back in, absolute and relative, dangling, looping.
class FileConfinementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Expected paths are built from top_ and compared as strings, so it has to be free of links
    // itself. With a linked temporary folder the resolved paths would be spelled differently.
    top_ = fs::canonical(testing::makeTemporaryFolder());
    docs_ = top_ / "container/Documents";
    caches_ = top_ / "container/Library/Caches";
    outside_ = top_ / "outside";
    fs::create_directories(docs_ / "sub");
    fs::create_directories(caches_);
    fs::create_directories(outside_);
    std::ofstream(outside_ / "secret.txt") << "secret";
    std::ofstream(docs_ / "file.txt") << "file";
    fs::create_symlink(outside_, docs_ / "toOutside");
    // Relative targets start from the folder holding the link: container/Documents/../../outside
    // is the outside folder beside the container.
    fs::create_symlink("../../outside", docs_ / "relOut");
    fs::create_symlink("../Library/Caches", docs_ / "toCaches");
    fs::create_symlink("file.txt", docs_ / "toFile");
    fs::create_symlink(outside_ / "new.txt", docs_ / "danglingOut");
    fs::create_symlink("sub/new.txt", docs_ / "danglingIn");
    fs::create_symlink("loop", docs_ / "loop");
    fs::create_symlink("../Documents/file.txt", docs_ / "upAndBack");
    // From sub, ".." is Documents, so this link leads back to the root itself and its row expects
    // isRoot.
    fs::create_symlink("..", docs_ / "sub/toRoot");
    // The documents root is handed over through a link, as a linked data folder would be.
    fs::create_directory_symlink(docs_, top_ / "alias");
  }
  void TearDown() override { fs::remove_all(top_); }

  fs::path top_, docs_, caches_, outside_;
};

TEST_F(FileConfinementTest, ResolvesInsideAndRefusesEveryWayOut) {
  const FileConfinement confinement({top_ / "alias", caches_});
  ASSERT_TRUE(confinement.rootsExist());
  // The root was given as alias, yet it is reported by its real path.
  EXPECT_EQ(confinement.root(0), docs_);

  const std::string D = docs_.string(), C = caches_.string(), O = outside_.string();
  struct Case {
    std::string path;
    FinalLink finalLink;
    Status status;
    bool exists = false;
    std::string resolved = "";  // checked when inside
    bool isRoot = false;
  };
  // The row through toOutside/.. shows why order matters: by name it is Documents/file.txt, while
  // following the link first would give file.txt beside the container. With keep, exists speaks of
  // the link itself, so danglingOut exists although its target does not. The last row passes its
  // length, 9 + 1 + 2 = 12, because a string made from the literal alone would end at the zero
  // byte.
  const Case cases[] = {
      {D + "/file.txt", FinalLink::follow, Status::inside, true, D + "/file.txt"},
      {D + "/new.txt", FinalLink::follow, Status::inside, false, D + "/new.txt"},
      {D, FinalLink::follow, Status::inside, true, D, true},
      {D + "/", FinalLink::follow, Status::inside, true, D, true},
      {D + "/sub/./../file.txt", FinalLink::follow, Status::inside, true, D + "/file.txt"},
      {D + "/../Library/Caches/x", FinalLink::follow, Status::inside, false, C + "/x"},
      {top_.string() + "/alias/file.txt", FinalLink::follow, Status::inside, true, D + "/file.txt"},
      {D + "/file.txt/x", FinalLink::follow, Status::inside, false, D + "/file.txt/x"},
      // ".." by name, before any link is looked at.
      {D + "/toOutside/../file.txt", FinalLink::follow, Status::inside, true, D + "/file.txt"},
      {D + "/../../outside/secret.txt", FinalLink::follow, Status::outside},
      {D + "/../..", FinalLink::follow, Status::outside},
      {D + "/../../../../../../etc/passwd", FinalLink::follow, Status::outside},
      {O + "/secret.txt", FinalLink::follow, Status::outside},
      {"/etc/passwd", FinalLink::follow, Status::outside},
      {top_.string() + "/container", FinalLink::follow, Status::outside},
      // Links: followed by hand, and their targets confined too.
      {D + "/toOutside/secret.txt", FinalLink::follow, Status::outside},
      {D + "/toOutside/secret.txt", FinalLink::keep, Status::outside},
      {D + "/toOutside", FinalLink::follow, Status::outside},
      {D + "/toOutside", FinalLink::keep, Status::inside, true, D + "/toOutside"},
      {D + "/relOut/secret.txt", FinalLink::follow, Status::outside},
      {D + "/danglingOut", FinalLink::follow, Status::outside},
      {D + "/danglingOut", FinalLink::keep, Status::inside, true, D + "/danglingOut"},
      {D + "/danglingIn", FinalLink::follow, Status::inside, false, D + "/sub/new.txt"},
      {D + "/toCaches/x", FinalLink::follow, Status::inside, false, C + "/x"},
      {D + "/toFile", FinalLink::follow, Status::inside, true, D + "/file.txt"},
      {D + "/upAndBack", FinalLink::follow, Status::inside, true, D + "/file.txt"},
      {D + "/sub/toRoot", FinalLink::follow, Status::inside, true, D, true},
      {D + "/sub/toRoot/toOutside/secret.txt", FinalLink::follow, Status::outside},
      {D + "/loop", FinalLink::follow, Status::failed},
      {D + "/loop", FinalLink::keep, Status::inside, true, D + "/loop"},
      // Not absolute paths at all.
      {"", FinalLink::follow, Status::invalid},
      {"file.txt", FinalLink::follow, Status::invalid},
      {"container/Documents/file.txt", FinalLink::follow, Status::invalid},
      {D + std::string("/file.txt\0/x", 12), FinalLink::follow, Status::invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.finalLink == FinalLink::keep ? " (keep)" : ""));
    const auto r = confinement.resolve(c.path, c.finalLink);
    EXPECT_EQ(r.status, c.status);
    // The failed row is the link to itself, which has to be reported as a loop and not as any
    // other error.
    if (c.status == Status::failed) {
      EXPECT_EQ(r.error, ELOOP);
    }
    // Rows that are not inside leave resolved, exists and isRoot at their defaults, so there is
    // nothing to compare.
    if (c.status != Status::inside) continue;
    EXPECT_EQ(r.path.string(), c.resolved);
    EXPECT_EQ(r.exists, c.exists);
    EXPECT_EQ(r.isRoot, c.isRoot);
  }
}

// A root that is missing admits no path, not even one spelled beneath it, and the other root goes
// on working.
TEST_F(FileConfinementTest, MissingRootConfinesNothing) {
  const FileConfinement confinement({top_ / "missing", caches_});
  EXPECT_FALSE(confinement.rootsExist());
  EXPECT_EQ(confinement.resolve((top_ / "missing/x").string()).status, Status::outside);
  EXPECT_EQ(confinement.resolve((caches_ / "x").string()).status, Status::inside);
}

}  // namespace
}  // namespace orvanta
