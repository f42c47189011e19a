// The document picker and the share sheet as a script meets them, answered by the simulated user
// from a flow. Each bundle runs its table of calls in the real shell and exits non-zero, naming
// the failed checks on standard error, when any call went wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "RunApp.h"
#include "TestText.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::replaceAll;
using testing::scriptCheckPrelude;

// A container, a folder outside it holding a file the script must not reach, and a flow folder
// with the files the simulated user picks.
class PickerModulesTest : public ::testing::Test {
 protected:
  // The container and the outside folder are siblings, so "../../outside/secret.txt" from
  // Documents climbs to the top folder and lands on a real file. The refusals therefore meet a
  // target that exists. The top path is made canonical because the scripts build URI prefixes from
  // it and compare them with what the app returns, and a link in the temporary path could make
  // equal places look different.
  void SetUp() override {
    top_ = fs::canonical(testing::makeTemporaryFolder());
    container_ = top_ / "container";
    outside_ = top_ / "outside";
    flows_ = top_ / "flows";
    fs::create_directories(container_ / "Documents");
    fs::create_directories(container_ / "Library/Caches");
    fs::create_directories(outside_);
    fs::create_directories(flows_ / "fixtures");
    // The tests rely on this being the only entry outside the container and on its exact text.
    std::ofstream(outside_ / "secret.txt") << "do not touch";
  }
  // Links the tests planted are removed as links; remove_all does not follow them.
  void TearDown() override { fs::remove_all(top_); }

  // Writes the flow and fills the placeholders, so a script can name absolute paths that are known
  // only at run time. The temporary stream closes at the end of its statement, which puts the
  // whole flow on disk before the app starts.
  testing::AppRun run(const std::string& body, const std::string& flow) {
    std::ofstream(flows_ / "flow.yaml") << flow;
    std::string source =
        replaceAll(scriptCheckPrelude("/secret|report|outside|Documents|Caches/") + body, "@OUT@",
                   outside_.string());
    source = replaceAll(source, "@CONTAINER@", container_.string());
    source = replaceAll(source, "@PACKAGE@", fs::canonical(testing::appPackagePath()).string());
    return testing::runApp(source, {"--flow", (flows_ / "flow.yaml").string()},
                           container_.string());
  }

  // Directory iteration has no fixed order, so the names are sorted to allow comparison with a
  // literal list.
  std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path top_, container_, outside_, flows_;
};

// The four flow steps answer the four calls that open a picker, in order: two picks of the same
// PDF, the cancel and the oddly named file. The call made while one is open and the calls with bad
// arguments are rejected and have no step of their own.
TEST_F(PickerModulesTest, DocumentPickerCopiesWhatIsPickedIntoCachesAndLeavesTheOriginal) {
  // These are 15 bytes, the size the script expects.
  std::ofstream(flows_ / "fixtures/report.pdf") << "%PDF-1.4 report";
  // The spaces and the non-ASCII letter force escaping in the returned URI: a space becomes %20
  // and ü, two bytes in UTF-8, becomes %C3%BC.
  std::ofstream(flows_ / "fixtures/notes and ü.txt") << "notes";
  const auto before = fs::last_write_time(flows_ / "fixtures/report.pdf");
  const auto app = run(R"JS(
run(async () => {
  const picker = host.modules.DocumentPicker;
  const E = (failure) => "ERR_DOCUMENT_PICKER_" + failure;
  const prefix = "file://@CONTAINER@/Library/Caches/DocumentPicker/";

  const first = await picker.getDocument("application/pdf");
  check("picked: " + JSON.stringify(first),
        first.canceled === false && first.name === "report.pdf" && first.size === 15 &&
        first.uri.startsWith(prefix) && first.uri.endsWith("/report.pdf"));
  console.log("COPY " + first.uri);

  const again = await picker.getDocument(["application/pdf", "text/*"]);
  check("a second copy of the same file has a place of its own",
        again.name === "report.pdf" && again.uri !== first.uri);

  const open = picker.getDocument();
  await rejects("while one is open", picker.getDocument(), E("IN_PROGRESS"));
  check("cancelled", JSON.stringify(await open) === '{"canceled":true}');

  const odd = await picker.getDocument(null);
  check("odd name: " + JSON.stringify(odd),
        odd.name === "notes and ü.txt" && odd.size === 5 &&
        odd.uri.endsWith("/notes%20and%20%C3%BC.txt"));
  console.log("COPY " + odd.uri);

  for (const [name, types] of [["a number", 5], ["no types", []], ["not a MIME type", ["pdf"]],
                               ["a non-string", ["text/plain", 1]], ["an object", {}],
                               ["a path", "text/../../x"], ["any type of a subtype", "*/pdf"]])
    await rejects(name, picker.getDocument(types), "ERR_INVALID_ARGUMENT");
  await rejects("an extra argument", picker.getDocument("*/*", true), "ERR_INVALID_ARGUMENT");
});
)JS",
                       R"(steps:
  - pick: fixtures/report.pdf
  - pick: ./fixtures/../fixtures/report.pdf
  - cancel
  - pick: fixtures/notes and ü.txt
)");
  // A failed run may have printed no COPY lines, so the test stops here with the script's errors.
  ASSERT_EQ(app.status, 0) << app.err;

  // Each copy holds what was picked; the picked files are as they were.
  std::vector<std::string> copies;
  std::smatch m;
  // The match refers into the searched string, so the body copies the path out before the loop
  // step replaces that string with the remainder. The pattern may stop at whitespace because
  // spaces in the URI are escaped.
  for (std::string rest = app.out; std::regex_search(rest, m, std::regex("COPY file://(\\S+)"));
       rest = m.suffix())
    copies.push_back(m[1]);
  // The script prints only the first and the odd copy. The indexing below needs both.
  ASSERT_EQ(copies.size(), 2u) << app.out;
  EXPECT_EQ(readFile(copies[0]), "%PDF-1.4 report");
  // Undoes just the two escapes this name produces, to get back to a path on disk.
  EXPECT_EQ(readFile(replaceAll(replaceAll(copies[1], "%20", " "), "%C3%BC", "ü")), "notes");
  EXPECT_EQ(readFile(flows_ / "fixtures/report.pdf"), "%PDF-1.4 report");
  EXPECT_EQ(fs::last_write_time(flows_ / "fixtures/report.pdf"), before);
  EXPECT_EQ(entriesOf(flows_ / "fixtures"),
            (std::vector<std::string>{"notes and ü.txt", "report.pdf"}));
  // Two picks of the PDF and one of the notes make three entries; the cancelled and rejected calls
  // add none.
  EXPECT_EQ(entriesOf(container_ / "Library/Caches/DocumentPicker").size(), 3u);
}

TEST_F(PickerModulesTest, DocumentPickerRefusesACachesFolderThatLeadsOut) {
  std::ofstream(flows_ / "fixtures/report.pdf") << "%PDF-1.4 report";
  // With the copy folder itself a link, a copy that followed it would land outside the container
  // although its path reads as inside.
  fs::create_symlink(outside_, container_ / "Library/Caches/DocumentPicker");
  const auto app = run(R"JS(
run(async () => {
  await rejects("caches folder links out", host.modules.DocumentPicker.getDocument(),
                "ERR_DOCUMENT_PICKER_COPY");
});
)JS",
                       "steps: [{pick: fixtures/report.pdf}]");
  EXPECT_EQ(app.status, 0) << app.err;
  // Checked besides the rejection, since a copy could be written first and the error raised
  // afterwards.
  EXPECT_EQ(entriesOf(outside_), std::vector<std::string>{"secret.txt"});
}

// The three steps close the three sheets that open, and each of those calls resolves to null. The
// refused calls have no step. Library/x was never created yet must give the sandbox error, so a
// place outside the shareable folders is told apart from a missing file.
TEST_F(PickerModulesTest, SharingSharesTheAppsFilesAndRefusesWaysOut) {
  std::ofstream(container_ / "Documents/report.txt") << "report";
  std::ofstream(container_ / "Library/Caches/cached.txt") << "cached";
  fs::create_directories(container_ / "Documents/folder");
  // One link stands in the middle of a path and the next is its last part. Both URIs read as
  // inside Documents, so their text alone does not show where they lead.
  fs::create_symlink(outside_, container_ / "Documents/out");
  fs::create_symlink(outside_ / "secret.txt", container_ / "Documents/outfile");
  const auto app = run(R"JS(
run(async () => {
  const sharing = host.modules.Sharing;
  const E = (failure) => "ERR_SHARING_" + failure;
  const docs = "file://@CONTAINER@/Documents/";
  check("available", (await sharing.isAvailable()) === true);

  check("document shared", (await sharing.share(docs + "report.txt")) === null);
  check("cache shared", (await sharing.share("file://localhost@CONTAINER@/Library/Caches/cached.txt",
                                             { mimeType: "text/plain", dialogTitle: "Share" })) === null);
  const open = sharing.share(docs + "report.txt");
  await rejects("while one is open", sharing.share(docs + "report.txt"), E("IN_PROGRESS"));
  check("dismissed", (await open) === null);

  const REFUSED = E("OUTSIDE_SANDBOX"), INVALID = E("INVALID_URI");
  for (const [name, uri, code] of [
      ["dotdot", docs + "../../outside/secret.txt", REFUSED],
      ["escaped dotdot", docs + "%2e%2e/%2E%2E/outside/secret.txt", REFUSED],
      ["escaped slashes", docs + "..%2F..%2Foutside%2Fsecret.txt", REFUSED],
      ["elsewhere", "file://@OUT@/secret.txt", REFUSED],
      ["folder link out", docs + "out/secret.txt", REFUSED],
      ["file link out", docs + "outfile", REFUSED],
      ["the container", "file://@CONTAINER@/Library/x", REFUSED],
      ["the app package", "file://@PACKAGE@/main.jsbundle", REFUSED],
      ["plain path", "@CONTAINER@/Documents/report.txt", INVALID],
      ["other scheme", "https://example.com/report.txt", INVALID],
      ["other host", "file://example.com@CONTAINER@/Documents/report.txt", INVALID],
      ["with a user", "file://me@localhost@CONTAINER@/Documents/report.txt", INVALID],
      ["missing", docs + "none.txt", E("NOT_FOUND")],
      ["a folder", docs + "folder", E("NOT_A_FILE")]])
    await rejects(name, sharing.share(uri), code);
  await rejects("no uri", sharing.share(), "ERR_INVALID_ARGUMENT");
  await rejects("uri not a string", sharing.share(5), "ERR_INVALID_ARGUMENT");
  await rejects("unknown option", sharing.share(docs + "report.txt", { all: true }),
                "ERR_INVALID_ARGUMENT");
  await rejects("option not a string", sharing.share(docs + "report.txt", { mimeType: 1 }),
                "ERR_INVALID_ARGUMENT");
});
)JS",
                       "steps: [cancel, swipeDown, cancel]");
  EXPECT_EQ(app.status, 0) << app.err;
  EXPECT_EQ(readFile(outside_ / "secret.txt"), "do not touch");
  EXPECT_EQ(readFile(container_ / "Documents/report.txt"), "report");
}

}  // namespace
}  // namespace orvanta
