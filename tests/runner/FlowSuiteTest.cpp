// Runs of many flows: which command lines ask for one, how a folder splits into shards, and what
// a run of a folder leaves: the exit status, one merged report, a page a browser shows.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "CoreGraphics/CGImage.h"
#include "RunApp.h"
#include "UIKit/UIImage.h"
#include "runner/FlowSuiteOptions.h"
#include "runner/JUnitReport.h"

// The test that stops a run midway passes this to posix_spawn, so the runner it starts inherits
// this process's environment.
extern char** environ;

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Taps a counter; its screen is magenta so that its screenshots can be told apart from the page
// that shows them.
const char* counterApp = R"(
host.registerApplication("main", async () => {
  let count = 0;
  const show = () => host.ui.render({ type: "stack", padding: 24, spacing: 16,
    background: "#FF00FF", children: [
      { type: "text", text: `Tapped ${count} times`, size: 28 },
      { type: "button", title: "Tap me", onPress: () => { count++; show(); } },
  ] });
  await show();
});
)";

// The flow taps once, so the app shows "Tapped 1 times": a count of 1 passes, and 2 fails once the
// 0.5 second timeout is up. The screenshot comes after the assertion, so a failing flow leaves no
// tapped.png, which the tests below rely on.
std::string flowExpecting(int count) {
  return "steps:\n  - tapOn: Tap me\n  - assertVisible: Tapped " + std::to_string(count) +
         " times\n    timeout: 0.5\n  - takeScreenshot: tapped\n  - exit\n";
}

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// search for its text.
std::string contentOf(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Each test gets a fresh folder with three flows at its top, of which only b fails, and three
// entries that a listing of that folder must leave out. Tests that need another flow add or
// overwrite a file before they start a run.
class FlowSuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The canonical path is absolute and free of symbolic links, and so is each path built from
    // it.
    top_ = fs::canonical(testing::makeTemporaryFolder());
    flows_ = top_ / "flows";
    fs::create_directories(flows_ / "nested");
    std::ofstream(flows_ / "a.yaml") << flowExpecting(1);
    std::ofstream(flows_ / "b.yml") << flowExpecting(2);  // fails: one tap shows 1
    std::ofstream(flows_ / "c.yaml") << flowExpecting(1);
    // Has a flow's extension but must not be taken for one: the folder is expected to give three
    // files.
    std::ofstream(flows_ / "config.yaml") << "flows: ['*']\n";
    std::ofstream(flows_ / "notes.txt") << "not a flow\n";
    // Would pass if run, but flows in subfolders are not part of the folder's own list.
    std::ofstream(flows_ / "nested/d.yaml") << flowExpecting(1);
  }
  void TearDown() override { fs::remove_all(top_); }

  // Reports, screenshots and containers go under top_ beside flows_, so that output does not mix
  // with the flows and one remove_all clears both.
  fs::path top_, flows_;
};

// One flow file with at most a --report stays an ordinary run. A folder, a second --flow (even of
// the same file), or an option such as --jobs, --report-html or the shard pair asks for a suite,
// even when there is one file to run.
TEST_F(FlowSuiteTest, CommandLinesThatAskForManyFlows) {
  const std::string folder = flows_.string(), file = (flows_ / "a.yaml").string();
  const struct {
    std::vector<std::string> arguments;
    bool wanted;
  } cases[] = {
      {{"Orvanta", "--flow", file}, false},
      {{"Orvanta", "--flow=" + file, "--report", "r.xml"}, false},
      {{"Orvanta"}, false},
      {{"Orvanta", "--flow", folder}, true},
      {{"Orvanta", "--flow", file, "--flow", file}, true},
      {{"Orvanta", "--flow", file, "--jobs", "2"}, true},
      {{"Orvanta", "--flow", file, "--report-html=page.html"}, true},
      {{"Orvanta", "--flow", file, "--shard-index", "1", "--shard-count", "2"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    EXPECT_EQ(FlowSuiteOptions::wanted(c.arguments), c.wanted);
  }
}

// The messages are compared whole, so a change of wording has to be made here too. A shard index
// of 3 with a count of 2 is within 1 to 1000 and fails against the count, while 0 already fails
// the range and gets the other message. In "-e --jobs 2" the message is about -e, not about the
// option after it.
TEST_F(FlowSuiteTest, BadCommandLinesAreNamed) {
  const std::string folder = flows_.string();
  const struct {
    std::vector<std::string> arguments;
    const char* line;
  } cases[] = {
      {{"Orvanta", "--flow", folder, "--jobs", "0"},
       "option --jobs takes a whole number from 1 to 1000"},
      {{"Orvanta", "--flow", folder, "--jobs"},
       "option --jobs takes a whole number from 1 to 1000"},
      {{"Orvanta", "--flow", folder, "--shard-index", "3", "--shard-count", "2"},
       "option --shard-index takes a number from 1 to the --shard-count"},
      {{"Orvanta", "--flow", folder, "--shard-index", "0", "--shard-count", "2"},
       "option --shard-index takes a whole number from 1 to 1000"},
      {{"Orvanta", "--flow", folder, "--shard-count", "2"},
       "options --shard-index and --shard-count go together"},
      {{"Orvanta", "--jobs", "2"}, "option --flow is needed to run flows"},
      {{"Orvanta", "--flow", folder, "--jobs", "2", "--jobs", "3"},
       "option --jobs is given more than once"},
      // The app's own options are checked once here, not by every flow's process.
      {{"Orvanta", "--flow", folder, "-e"},
       "option -e takes NAME=VALUE, a name of letters, digits and _"},
      {{"Orvanta", "--flow", folder, "-e", "TITLE"},
       "option -e takes NAME=VALUE, a name of letters, digits and _"},
      {{"Orvanta", "--flow", folder, "-e", "--jobs", "2"},
       "option -e takes NAME=VALUE, a name of letters, digits and _"},
      {{"Orvanta", "--flow", folder, "--jobz", "3"}, "unknown option --jobz"},
      {{"Orvanta", "--flow", folder, "--timeout", "soon"},
       "option --timeout takes a number of seconds above 0 and at most 1000000"},
      {{"Orvanta", "--flow", folder, "--bundle"}, "option --bundle needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      FlowSuiteOptions::parse(c.arguments);
      // Records a failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const FlowSuiteOptions::Error& error) {
      EXPECT_STREQ(error.what(), c.line);
    }
  }
  // Whether there is anything to run is checked when the files are listed. A folder without flows
  // and a path that does not exist both throw; neither gives an empty list.
  const fs::path empty = top_ / "empty";
  fs::create_directories(empty);
  EXPECT_THROW(flowFiles({empty.string()}), FlowSuiteOptions::Error);
  EXPECT_THROW(flowFiles({(top_ / "missing.yaml").string()}), FlowSuiteOptions::Error);
}

TEST_F(FlowSuiteTest, AFolderGivesItsFlowsInNameOrderAndShardsSplitThem) {
  const auto files = flowFiles({flows_.string()});
  // Stops the test here on a wrong count, because the lines below index up to files[2].
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].filename(), "a.yaml");
  EXPECT_EQ(files[1].filename(), "b.yml");
  EXPECT_EQ(files[2].filename(), "c.yaml");
  // Shard numbers start at 1 and the files are dealt out in turn, not cut into blocks: with three
  // files and two shards, the first takes files 0 and 2 and the second takes file 1.
  const auto one = shardOf(files, 1, 2), two = shardOf(files, 2, 2);
  EXPECT_EQ(one, (std::vector<fs::path>{files[0], files[2]}));
  EXPECT_EQ(two, (std::vector<fs::path>{files[1]}));
  EXPECT_EQ(shardOf(files, 3, 3).size(), 1u);
  // More shards than files is no error: the fourth of four shards has no file left from three and
  // comes back empty.
  EXPECT_TRUE(shardOf(files, 4, 4).empty());
}

TEST_F(FlowSuiteTest, AFolderRunsAtOnceIntoOneReportAndFailsForOneFailedFlow) {
  const fs::path out = top_ / "out";
  const auto run =
      testing::runApp(counterApp,
                      {"--flow", flows_.string(), "--jobs", "3", "--screenshots",
                       (out / "shots").string(), "--report", (out / "report.xml").string()},
                      (top_ / "containers").string());
  // Status 1 means that the flows ran and at least one failed; a flow that cannot be read gives 2
  // instead, as a later test checks.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("FAIL b ("), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Orvanta: 3 flows: 2 passed, 1 failed"), std::string::npos) << run.err;

  // The suites follow the order of the file names, not the order in which flows end: the three run
  // side by side and b waits out its 0.5 seconds, yet it is expected second.
  const auto suites = readJUnitReport(out / "report.xml");
  ASSERT_TRUE(suites);
  ASSERT_EQ(suites->size(), 3u);
  EXPECT_EQ((*suites)[0].name, "a");
  EXPECT_FALSE((*suites)[0].failed());
  EXPECT_EQ((*suites)[1].name, "b");
  EXPECT_TRUE((*suites)[1].failed());
  EXPECT_FALSE((*suites)[2].failed());
  // Each flow its own folder of screenshots, and its own container, left where it was asked for.
  EXPECT_TRUE(fs::is_regular_file(out / "shots/a/tapped.png"));
  EXPECT_TRUE(fs::is_regular_file(out / "shots/c/tapped.png"));
  // The failed assertion ends b before its takeScreenshot step.
  EXPECT_FALSE(fs::exists(out / "shots/b/tapped.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(top_ / "containers"), fs::directory_iterator()),
            3);
}

TEST_F(FlowSuiteTest, TwoShardsRunTheFolderBetweenThem) {
  std::vector<std::string> names;
  for (const char* index : {"1", "2"}) {
    // A report for each shard, so that the second run does not overwrite what the first one left.
    const fs::path report = top_ / (std::string("shard-") + index + ".xml");
    const auto run =
        testing::runApp(counterApp, {"--flow", flows_.string(), "--shard-index", index,
                                     "--shard-count", "2", "--report", report.string()});
    // Only the second shard holds b, so only it fails. The std::string makes this a comparison of
    // text; two char pointers would compare by address.
    EXPECT_EQ(run.status, index == std::string("1") ? 0 : 1) << run.err;
    const auto suites = readJUnitReport(report);
    ASSERT_TRUE(suites);
    for (const auto& suite : *suites) names.push_back(suite.name);
  }
  // Names are gathered shard by shard, so a and c from the first come before b from the second.
  // Each flow appearing once shows that the shards neither overlap nor leave one out.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(FlowSuiteTest, AFlowThatCannotBeReadStopsTheRunBeforeAnyStarts) {
  // The broken flow sorts after a. Had files been read only when their turn came, a would already
  // have run and left its folder of screenshots.
  std::ofstream(flows_ / "b.yml") << "steps:\n  - fly: away\n";
  const fs::path out = top_ / "out";
  const auto run = testing::runApp(
      counterApp, {"--flow", flows_.string(), "--screenshots", (out / "shots").string()});
  EXPECT_EQ(run.status, 2);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // error output begins with the file's name.
  EXPECT_EQ(run.err.rfind("Orvanta: b.yml: ", 0), 0u) << run.err;
  EXPECT_FALSE(fs::exists(out / "shots/a"));
  // A runFlow's list of commands put beside the flows is told where it belongs.
  std::ofstream(flows_ / "b.yml") << "- tapOn: Tap me\n";
  const auto list = testing::runApp(counterApp, {"--flow", flows_.string()});
  EXPECT_EQ(list.status, 2);
  EXPECT_NE(list.err.find("b.yml: flow: needs a map with a \"steps\" list; a list of commands for "
                          "runFlow belongs in a subfolder"),
            std::string::npos)
      << list.err;
}

// A flow cut short says why in its line and its report, not only which step it never finished.
TEST_F(FlowSuiteTest, AFlowCutShortSaysWhy) {
  // Waits up to 60 seconds for a text the app does not show, far longer than the 1 second
  // --timeout it is run with.
  std::ofstream(flows_ / "slow.yaml") << "steps:\n  - assertVisible: Never\n    timeout: 60\n";
  const struct {
    const char* bundle;
    const char* flow;
    const char* timeout;
    const char* why;
  } cases[] = {
      {"export default 1;\n", "a.yaml", "60", "cannot load bundle "},
      {counterApp, "slow.yaml", "1", "the --timeout passed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const fs::path report = top_ / "report.xml";
    // With a single flow file, --jobs is what makes this a suite run with a summary line.
    const auto run =
        testing::runApp(c.bundle, {"--flow", (flows_ / c.flow).string(), "--jobs", "2", "--timeout",
                                   c.timeout, "--report", report.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Orvanta: 1 flow: 0 passed, 1 failed"), std::string::npos) << run.err;
    const auto suites = readJUnitReport(report);
    ASSERT_TRUE(suites);
    ASSERT_TRUE((*suites)[0].failed());
    EXPECT_NE((*suites)[0].cases[0].message.find(c.why), std::string::npos);
  }
}

// The ids of a process's children, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
  // The kernel keeps this list per thread. Using the process id as the thread id reads the main
  // thread's entry, so children started by another thread would not appear.
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                   "/children");
  std::vector<pid_t> children;
  // The ids are separated by spaces. The loop ends at the end of the file, or at once when the
  // process is gone, which gives an empty list.
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

// A run stopped from outside (a CI job cancelled) ends its flows' processes and reports them,
// instead of leaving them running behind it.
TEST_F(FlowSuiteTest, AStoppedRunEndsItsFlowsAndSaysSo) {
  // Keeps a busy for up to a minute, so that it is still running when the signal arrives.
  std::ofstream(flows_ / "a.yaml") << "steps:\n  - assertVisible: Never\n    timeout: 60\n";
  const fs::path bundle = top_ / "app.js", report = top_ / "report.xml", err = top_ / "err.txt";
  std::ofstream(bundle) << counterApp;
  // The program is spawned here directly because the test needs its process id while it runs.
  const std::string program = testing::appPackagePath() + "/Orvanta";
  std::vector<std::string> arguments = {
      program,     "--bundle", bundle.string(), "--flow",       flows_.string(), "--jobs", "2",
      "--timeout", "60",       "--report",      report.string()};
  std::vector<char*> argv;
  // argv points into the strings of arguments, so that vector must stay unchanged until the spawn.
  // The null pointer added below ends the list, as posix_spawn requires.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 is redirected in the child only, so the runner's error output can be read from
  // the file after it ends.
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t runner = -1;
  ASSERT_EQ(posix_spawn(&runner, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Stopped once both of the first two flows are running.
  std::vector<pid_t> flows;
  // The limit keeps a runner that never has two flows at once from hanging the test; the assertion
  // after the loop then fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((flows = childrenOf(runner)).size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(flows.size(), 2u);
  ::kill(runner, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(runner, &status, 0), runner);
  // The runner must end by the signal itself, not exit with a code of its own, so that whoever
  // started it can see that it was stopped.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << contentOf(err);
  // Signal 0 delivers nothing and only asks whether the process exists. A process that has ended
  // but was not waited for still exists, so the flows must be both ended and collected.
  for (const pid_t flow : flows)
    EXPECT_NE(::kill(flow, 0), 0) << "flow process " << flow << " left running";
  const std::string said = contentOf(err);
  EXPECT_NE(said.find("Orvanta: stopped by SIGTERM"), std::string::npos) << said;
  // With two jobs, the third flow has not started when the run is stopped, and the summary and the
  // report count only the two that had.
  EXPECT_NE(said.find("Orvanta: 2 flows: "), std::string::npos) << said;
  const auto suites = readJUnitReport(report);
  ASSERT_TRUE(suites);
  ASSERT_EQ(suites->size(), 2u);
  EXPECT_TRUE((*suites)[0].failed());
}

// The page is read as a person would: opened in a real browser, whose screenshot must show the
// flows' own screenshots (magenta) beside the failure.
TEST_F(FlowSuiteTest, TheHTMLPageShowsTheFlowsScreenshotsInABrowser) {
  const char* browser = "/usr/bin/chromium";
  if (!fs::exists(browser)) {
    // On CI a missing browser is a failure, so that this test cannot drop out of the runs there as
    // a silent skip.
    if (std::getenv("CI")) FAIL() << "chromium is not installed";
    GTEST_SKIP() << "chromium is not installed";
  }
  const fs::path out = top_ / "out";
  // A picture an earlier run left in a flow's folder is not this run's.
  fs::create_directories(out / "shots/a");
  // Not a real picture, but its name is enough: the page must not mention it.
  std::ofstream(out / "shots/a/earlier.png") << "left from an earlier run";
  const auto run = testing::runApp(
      counterApp, {"--flow", flows_.string(), "--jobs", "3", "--screenshots",
                   (out / "shots").string(), "--report-html", (out / "page.html").string()});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string page = contentOf(out / "page.html");
  EXPECT_EQ(page.find("earlier.png"), std::string::npos);
  EXPECT_NE(page.find(">b.yml<"), std::string::npos) << "each flow names its file";
  // Compares positions in the page. If no failed entry for b is there, find gives npos, which is
  // less than nothing, and the check fails.
  EXPECT_LT(page.find("FAILED</span>b"), page.find("PASSED</span>a")) << "failed flows first";
  EXPECT_NE(page.find("nothing visible shows &quot;Tapped 2 times&quot; after 0.5 s"),
            std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // The link is relative to the page, so the out folder can be moved as a whole.
  EXPECT_NE(page.find("href=\"shots/a/tapped.png\""), std::string::npos);

  const fs::path picture = top_ / "browser.png";
  // The browser gets its own profile under top_, so it does not touch the user's and TearDown
  // removes it.
  const std::string command = std::string(browser) +
                              " --headless --no-sandbox --disable-gpu --hide-scrollbars "
                              "--user-data-dir=" +
                              (top_ / "profile").string() +
                              " --window-size=1000,1600 --screenshot=" + picture.string() +
                              " file://" + (out / "page.html").string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string png = contentOf(picture);
  const std::vector<uint8_t> bytes(png.begin(), png.end());
  const auto image = UIImage::imageWithData(bytes);
  ASSERT_TRUE(image && image->CGImage());
  const auto& pixels = image->CGImage();
  std::size_t magenta = 0;
  for (std::size_t y = 0; y < pixels->height(); y += 4)
    for (std::size_t x = 0; x < pixels->width(); x += 4) {
      const auto rgba = pixels->pixelAt(x, y);
      // Adds 1 for a pixel that is nearly magenta; the margins allow for small colour changes when
      // the screenshot is scaled.
      magenta += rgba[0] > 240 && rgba[1] < 16 && rgba[2] > 240;
    }
  // Two thumbnails 240 points wide, mostly magenta, sampled every fourth pixel.
  EXPECT_GT(magenta, 2u * 2000u);
}

}  // namespace
}  // namespace orvanta
