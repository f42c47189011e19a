// The file modules as a script meets them: each bundle runs its table of calls in the real shell
// and exits non-zero, naming the failed checks on standard error, when any call went wrong.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "RunApp.h"
#include "TestText.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::replaceAll;
using testing::scriptCheckPrelude;

// A container whose documents hold links out to a folder beside it, with a file the script must
// neither read nor change, and a folder it must not write into.
class FileModulesEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is made canonical because the scripts compare directory names as exact text, and a
    // link in the temporary path would make them differ.
    top_ = fs::canonical(testing::makeTemporaryFolder());
    container_ = top_ / "container";
    // The folder lies beside the container, so going up twice from Documents reaches it:
    // Documents/../../outside/secret.txt names the real file.
    outside_ = top_ / "outside";
    const auto docs = container_ / "Documents";
    fs::create_directories(docs);
    fs::create_directories(outside_);
    std::ofstream(outside_ / "secret.txt") << "do not touch";
    // Three kinds of link: to a folder, to a file that exists and to a file that does not. Writing
    // through the last one would create created.txt outside, which the listing in
    // expectNothingEscaped would show.
    fs::create_symlink(outside_, docs / "out");
    fs::create_symlink(outside_ / "secret.txt", docs / "outfile");
    fs::create_symlink(outside_ / "created.txt", docs / "newout");
  }
  // remove_all deletes links themselves and does not follow them, so the order in which the two
  // folders go does not matter.
  void TearDown() override { fs::remove_all(top_); }

  // Puts the check helpers in front of the body, fills in the placeholders and runs the result
  // with container_ as the app's container. The paths are pasted into script string literals as
  // they are, so they must not contain quotes or backslashes.
  testing::AppRun run(const std::string& body) {
    std::string source = replaceAll(scriptCheckPrelude("/secret|escape|stolen|\\.txt/") + body,
                                    "@OUT@", outside_.string());
    source = replaceAll(source, "@CONTAINER@", container_.string());
    // The package path is canonical too, since the asset test compares it with a resolved URI
    // character by character.
    source = replaceAll(source, "@PACKAGE@", fs::canonical(testing::appPackagePath()).string());
    return testing::runApp(source, {}, container_.string());
  }

  // Nothing outside the two directories was changed, and no temporary file was left in them.
  void expectNothingEscaped() {
    EXPECT_EQ(readFile(outside_ / "secret.txt"), "do not touch");
    std::vector<std::string> outsideEntries;
    for (const auto& e : fs::directory_iterator(outside_))
      outsideEntries.push_back(e.path().filename());
    // Comparing the whole listing, rather than looking for certain names, also catches a stray
    // temporary file or a folder with an unexpected name.
    EXPECT_EQ(outsideEntries, std::vector<std::string>{"secret.txt"});
    // Only these two names may stand directly in the container, so a write to
    // Documents/../escape.txt would be found here.
    for (const auto& e : fs::directory_iterator(container_))
      EXPECT_TRUE(e.path().filename() == "Documents" || e.path().filename() == "Library")
          << e.path();
    // The recursive iterator does not enter linked folders by default, so this stays inside the
    // container. A name with a leading dot counts as a temporary file left behind; the tests
    // create none themselves.
    for (const auto& e : fs::recursive_directory_iterator(container_))
      EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
  }

  fs::path top_, container_, outside_;
};

// Goes through the path-based module in one script: first the calls that must work, then a table
// of calls that must each fail with a given code. The text has 7 characters but 10 bytes in UTF-8,
// as é takes 2 and ✓ takes 3, which is why getInfo expects size 10. The byte 255 cannot occur in
// UTF-8, so reading b.bin as text has to be rejected. The closing read of a.txt shows that the
// refused writes, copies and moves left it alone.
TEST_F(FileModulesEndToEndTest, FileSystemWorksOnPathsAndRefusesWaysOut) {
  const auto app = run(R"JS(
run(async () => {
  const fs = host.modules.FileSystem;
  const E = (failure) => "ERR_FILE_SYSTEM_" + failure;
  const REFUSED = E("OUTSIDE_SANDBOX");
  const { documentsDirectory: docs, cachesDirectory: caches } = await fs.getDirectories();
  check("directories", docs === "@CONTAINER@/Documents" && caches === "@CONTAINER@/Library/Caches");

  await fs.writeAsString(docs + "/a.txt", "first");
  await fs.writeAsString(docs + "/a.txt", "héllo ✓");
  check("readAsString", (await fs.readAsString(docs + "/a.txt")) === "héllo ✓");
  await fs.writeAsBytes(caches + "/b.bin", new Uint8Array([0, 1, 255]));
  const bytes = await fs.readAsBytes(caches + "/b.bin");
  check("readAsBytes", bytes instanceof Uint8Array && bytes.join() === "0,1,255");
  await rejects("bytes as text", fs.readAsString(caches + "/b.bin"), E("NOT_TEXT"));

  const info = await fs.getInfo(docs + "/a.txt");
  check("getInfo", info.exists && !info.isDirectory && info.size === 10 &&
                   Math.abs(info.modificationTime - Date.now()) < 120000);
  const none = await fs.getInfo(docs + "/none.txt");
  check("getInfo of nothing", none.exists === false && none.modificationTime === null);
  check("getInfo of a directory", (await fs.getInfo(docs)).isDirectory === true);

  await fs.makeDirectory(docs + "/x/y", { intermediates: true });
  await fs.makeDirectory(docs + "/x/y", { intermediates: true });
  await fs.makeDirectory(docs + "/x/z");
  await fs.copy(docs + "/a.txt", docs + "/x/y/c.txt");
  await fs.copy(docs + "/x", caches + "/x2");
  check("copy directory", (await fs.readAsString(caches + "/x2/y/c.txt")) === "héllo ✓");
  await fs.move(docs + "/x/y/c.txt", docs + "/moved.txt");
  check("list", JSON.stringify(await fs.list(docs)) ===
                JSON.stringify(["a.txt", "moved.txt", "newout", "out", "outfile", "x"]));
  check("list after move", JSON.stringify(await fs.list(docs + "/x/y")) === "[]");
  await fs.delete(docs + "/x");
  await fs.delete(docs + "/x", { idempotent: true });
  await fs.delete(docs + "/outfile");  // the link goes, not what it points at

  const errors = [
    ["read nothing", () => fs.readAsString(docs + "/none.txt"), E("NOT_FOUND")],
    ["read a directory", () => fs.readAsBytes(docs), E("IS_A_DIRECTORY")],
    ["write a directory", () => fs.writeAsString(caches, "x"), E("IS_A_DIRECTORY")],
    ["write without folder", () => fs.writeAsString(docs + "/no/a.txt", "x"), E("NOT_FOUND")],
    ["list a file", () => fs.list(docs + "/a.txt"), E("NOT_A_DIRECTORY")],
    ["delete nothing", () => fs.delete(docs + "/x"), E("NOT_FOUND")],
    ["delete a root", () => fs.delete(caches, { idempotent: true }), E("INVALID_PATH")],
    ["move a root", () => fs.move(docs, caches + "/d"), E("INVALID_PATH")],
    ["makeDirectory again", () => fs.makeDirectory(docs + "/a.txt"), E("ALREADY_EXISTS")],
    ["makeDirectory no parent", () => fs.makeDirectory(docs + "/p/q"), E("NOT_FOUND")],
    ["copy over a file", () => fs.copy(docs + "/a.txt", docs + "/moved.txt"), E("ALREADY_EXISTS")],
    ["move over a file", () => fs.move(docs + "/a.txt", docs + "/moved.txt"), E("ALREADY_EXISTS")],
    ["copy into itself", () => fs.copy(caches + "/x2", caches + "/x2/y/x3"), E("INVALID_PATH")],
    ["relative path", () => fs.readAsString("a.txt"), E("INVALID_PATH")],
    ["byte out of range", () => fs.writeAsBytes(docs + "/a.txt", [1, 256]), "ERR_INVALID_ARGUMENT"],
    ["unknown option", () => fs.delete(docs + "/a.txt", { all: true }), "ERR_INVALID_ARGUMENT"],
    ["missing argument", () => fs.writeAsString(docs + "/a.txt"), "ERR_INVALID_ARGUMENT"],
    // Ways out: "..", absolute paths elsewhere, links that lead out.
    ["dotdot read", () => fs.readAsBytes(docs + "/../../outside/secret.txt"), REFUSED],
    ["dotdot write", () => fs.writeAsString(docs + "/../escape.txt", "x"), REFUSED],
    ["absolute elsewhere", () => fs.readAsString("@OUT@/secret.txt"), REFUSED],
    ["system file", () => fs.readAsString("/etc/passwd"), REFUSED],
    ["container itself", () => fs.list("@CONTAINER@"), REFUSED],
    ["link out, read", () => fs.readAsString(docs + "/out/secret.txt"), REFUSED],
    ["link out, write", () => fs.writeAsBytes(docs + "/out/secret.txt", []), REFUSED],
    ["link out, list", () => fs.list(docs + "/out"), REFUSED],
    ["link out, info", () => fs.getInfo(docs + "/out/secret.txt"), REFUSED],
    ["link out, mkdir", () => fs.makeDirectory(docs + "/out/escape"), REFUSED],
    ["dangling link out", () => fs.writeAsString(docs + "/newout", "x"), REFUSED],
    ["copy from outside", () => fs.copy(docs + "/out/secret.txt", docs + "/b"), REFUSED],
    ["copy to outside", () => fs.copy(docs + "/a.txt", "@OUT@/escape.txt"), REFUSED],
    ["move to outside", () => fs.move(docs + "/a.txt", docs + "/../escape"), REFUSED],
    ["delete outside", () => fs.delete("@OUT@/secret.txt"), REFUSED],
  ];
  for (const [name, call, code] of errors) await rejects(name, call(), code);
  check("a.txt survives refused calls", (await fs.readAsString(docs + "/a.txt")) === "héllo ✓");
});
)JS");
  // The script's failed checks arrive as a non-zero status, and its standard error names them, so
  // it is printed on failure.
  EXPECT_EQ(app.status, 0) << app.err;
  expectNothingEscaped();
  // Read from outside the app, this also shows that the refused copy and move onto moved.txt did
  // not replace its content.
  EXPECT_EQ(readFile(container_ / "Documents/moved.txt"), "héllo ✓");
  // symlink_status looks at the link itself, whereas exists on the plain path would follow it to
  // its target. Together with the check on secret.txt it shows that the delete removed the link
  // and left the target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(container_ / "Documents/outfile")));
}

// The same ideas for the module that takes file URIs, whose directories end in a slash so that
// names can be appended directly. Escapes are decoded once the URI is split: %2E%2E acts as ".."
// and is refused as outside, while %2F is an invalid path, because a decoded slash would change
// the number of path parts. An empty host and localhost are accepted, another host is not.
TEST_F(FileModulesEndToEndTest, FileSystemLegacyWorksOnFileURIsAndRefusesWaysOut) {
  const auto app = run(R"JS(
run(async () => {
  const fs = host.modules.FileSystemLegacy;
  const E = (failure) => "ERR_FILE_SYSTEM_LEGACY_" + failure;
  const REFUSED = E("OUTSIDE_SANDBOX");
  const { documentsDirectory: docs, cachesDirectory: caches } = await fs.getDirectories();
  check("directories", docs === "file://@CONTAINER@/Documents/" &&
                       caches === "file://@CONTAINER@/Library/Caches/");
  await fs.writeAsString(docs + "my%20notes.txt", "legacy");
  const viaLocalhost = "file://localhost@CONTAINER@/Documents/my%20notes.txt";
  check("read", (await fs.readAsString(viaLocalhost)) === "legacy");
  await fs.makeDirectory(caches + "a/b", { intermediates: true });
  await fs.copy(docs + "my%20notes.txt", caches + "a/b/copy.txt");
  await fs.move(caches + "a/b/copy.txt", caches + "a/moved.txt");
  check("list", JSON.stringify(await fs.list(caches + "a")) === '["b","moved.txt"]');
  check("info", (await fs.getInfo(caches + "a/moved.txt")).size === 6);
  await fs.delete(caches + "a");

  const errors = [
    ["not found", () => fs.readAsString(docs + "none.txt"), E("NOT_FOUND")],
    ["plain path", () => fs.readAsString("@CONTAINER@/Documents/notes"), E("INVALID_PATH")],
    ["other scheme", () => fs.readAsString("https://example.com/a.txt"), E("INVALID_PATH")],
    ["other host", () => fs.readAsString("file://example.com@CONTAINER@/"), E("INVALID_PATH")],
    ["query", () => fs.readAsString(docs + "my%20notes.txt?x=1"), E("INVALID_PATH")],
    ["escaped slash", () => fs.readAsString(docs + "..%2F..%2Fsecret"), E("INVALID_PATH")],
    ["dotdot", () => fs.readAsString(docs + "../../outside/secret.txt"), REFUSED],
    ["escaped dotdot", () => fs.writeAsString(docs + "%2E%2E/escape", "x"), REFUSED],
    ["absolute elsewhere", () => fs.readAsString("file://@OUT@/secret.txt"), REFUSED],
    ["link out", () => fs.writeAsString(docs + "out/secret.txt", "x"), REFUSED],
    ["final link out", () => fs.writeAsString(docs + "outfile", "x"), REFUSED],
  ];
  for (const [name, call, code] of errors) await rejects(name, call(), code);
});
)JS");
  EXPECT_EQ(app.status, 0) << app.err;
  expectNothingEscaped();
  // The file on disk has a real space, which shows that %20 was decoded rather than kept in the
  // name.
  EXPECT_EQ(readFile(container_ / "Documents/my notes.txt"), "legacy");
}

// A folder on the path swapped for a link out while the script works through it: whatever the
// timing, nothing (and no temporary file) may land outside, and the calls that lose the race fail.
TEST_F(FileModulesEndToEndTest, FoldersSwappedForLinksDuringCallsLeadNowhere) {
  const auto docs = container_ / "Documents";
  // d is a real folder and dl a link to the outside folder. The script only ever names d, so what
  // it reaches depends on the moment of the call.
  fs::create_directories(docs / "d");
  fs::create_symlink(outside_, docs / "dl");
  std::ofstream(docs / "a.txt") << "source";
  // Read by the swapping thread and written by this one, hence atomic.
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    // RENAME_EXCHANGE swaps the two names in one step, so d exists at each moment, either as the
    // folder or as the link. Two ordinary renames would leave gaps in which d is absent, and calls
    // would often fail for that reason instead.
    while (!done)
      ::renameat2(AT_FDCWD, (docs / "d").c_str(), AT_FDCWD, (docs / "dl").c_str(), RENAME_EXCHANGE);
  });
  // The app runs while the thread keeps swapping. Each of the 1500 rounds starts five calls
  // together, 7500 in all, and a call may succeed or fail with one of three codes. Not found is
  // among them because a move can run before its copy has made the source, or after the swap has
  // hidden it. Writes reuse the seven names w0 to w6, so replacing a file is raced as well as
  // creating one.
  const auto app = run(R"JS(
run(async () => {
  const fs = host.modules.FileSystem;
  const { documentsDirectory: docs } = await fs.getDirectories();
  const attempt = (promise) => promise.catch((e) => check("refused as outside: " + e.code,
      e.code === "ERR_FILE_SYSTEM_OUTSIDE_SANDBOX" || e.code === "ERR_FILE_SYSTEM_ALREADY_EXISTS" ||
      e.code === "ERR_FILE_SYSTEM_NOT_FOUND"));
  for (let i = 0; i < 1500; i++) {
    await Promise.all([
      attempt(fs.writeAsString(docs + "/d/w" + (i % 7) + ".txt", "x")),
      attempt(fs.makeDirectory(docs + "/d/m" + i)),
      attempt(fs.makeDirectory(docs + "/d/i" + i + "/j", { intermediates: true })),
      attempt(fs.copy(docs + "/a.txt", docs + "/d/c" + i)),
      attempt(fs.move(docs + "/d/c" + i, docs + "/d/v" + i)),
    ]);
  }
});
)JS");
  done = true;
  // The thread uses local variables by reference and would go on changing the tree, so it must
  // have ended before the folders are listed.
  swapper.join();
  EXPECT_EQ(app.status, 0) << app.err;
  // The swaps may stop with d as either the folder or the link. Both are fine here, as linked
  // folders are not entered.
  expectNothingEscaped();
}

// A file larger than the script can hold is refused before a byte of it is read (the file is
// sparse, so it costs the test no disk).
TEST_F(FileModulesEndToEndTest, FilesTooLargeForTheScriptAreRefusedUnread) {
  // resize_file needs an existing file, so the left side of the comma creates an empty one and the
  // right side gives its path. Nothing is written to the stream, so closing it at the end of the
  // statement does not alter the new size.
  fs::resize_file(
      (std::ofstream(container_ / "Documents/huge.txt"), container_ / "Documents/huge.txt"),
      std::uintmax_t{2} << 30);
  // Tries text, bytes and the legacy module in turn, since each is a separate way to read the
  // file. The legacy call needs a file URI, so the scheme is put before the plain path, and its
  // error has that module's own prefix.
  const auto app = run(R"JS(
run(async () => {
  const { documentsDirectory: docs } = await host.modules.FileSystem.getDirectories();
  const code = "ERR_FILE_SYSTEM_TOO_LARGE";
  await rejects("as string", host.modules.FileSystem.readAsString(docs + "/huge.txt"), code);
  await rejects("as bytes", host.modules.FileSystem.readAsBytes(docs + "/huge.txt"), code);
  await rejects("legacy", host.modules.FileSystemLegacy.readAsString("file://" + docs + "/huge.txt"),
                "ERR_FILE_SYSTEM_LEGACY_TOO_LARGE");
});
)JS");
  EXPECT_EQ(app.status, 0) << app.err;
}

// The app's own directories are never somewhere a link leads, whatever the link points at.
TEST_F(FileModulesEndToEndTest, DirectoriesThatAreLinksAreRefused) {
  // Removes the prepared folder with its links, but not what they point at, so that Documents
  // itself can become a link.
  fs::remove_all(container_ / "Documents");
  fs::create_symlink(outside_, container_ / "Documents");
  // Expects the I/O error and not the outside-sandbox one, even for a path written as the link's
  // real target: the app's directories cannot be set up, so no path gets as far as being compared
  // with them.
  const auto app = run(R"JS(
run(async () => {
  await rejects("directories", host.modules.FileSystem.getDirectories(), "ERR_FILE_SYSTEM_IO");
  await rejects("write", host.modules.FileSystem.writeAsString("@OUT@/x.txt", "x"),
                "ERR_FILE_SYSTEM_IO");
});
)JS");
  EXPECT_EQ(app.status, 0) << app.err;
  EXPECT_EQ(fs::directory_iterator(outside_)->path().filename(), "secret.txt");
  // The count completes the line above: the first entry is secret.txt and there is just one, so
  // x.txt was not created.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
}

// Names are tidied as text before the lookup, so "./x/../main.jsbundle" resolves without a folder
// x. An absolute name is refused even when it points into the package, and a folder counts as not
// found.
TEST_F(FileModulesEndToEndTest, AssetResolvesInsideThePackageOnly) {
  const auto app = run(R"JS(
run(async () => {
  const { Asset } = host.modules;
  check("resolve", (await Asset.resolve("main.jsbundle")) === "file://@PACKAGE@/main.jsbundle");
  check("resolve by a tidy path", (await Asset.resolve("./x/../main.jsbundle")) ===
                                  "file://@PACKAGE@/main.jsbundle");
  const errors = [
    ["missing", () => Asset.resolve("missing.png"), "ERR_ASSET_NOT_FOUND"],
    ["a folder", () => Asset.resolve("."), "ERR_ASSET_NOT_FOUND"],
    ["empty", () => Asset.resolve(""), "ERR_ASSET_INVALID_NAME"],
    ["not a string", () => Asset.resolve(7), "ERR_INVALID_ARGUMENT"],
    // The build folder holding the package has files worth reaching for.
    ["dotdot", () => Asset.resolve("../CMakeCache.txt"), "ERR_ASSET_OUTSIDE_PACKAGE"],
    ["deep dotdot", () => Asset.resolve("x/../../../../etc/passwd"), "ERR_ASSET_OUTSIDE_PACKAGE"],
    ["absolute", () => Asset.resolve("/etc/passwd"), "ERR_ASSET_OUTSIDE_PACKAGE"],
    ["absolute inside", () => Asset.resolve("@PACKAGE@/Orvanta"), "ERR_ASSET_OUTSIDE_PACKAGE"],
  ];
  for (const [name, call, code] of errors) await rejects(name, call(), code);
});
)JS");
  // A wrong URI or error code in the script shows up only here, through the exit status and the
  // names on standard error.
  EXPECT_EQ(app.status, 0) << app.err;
}

}  // namespace
}  // namespace orvanta
