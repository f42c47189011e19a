// The simulated user: what a flow file may say, the report it leaves, and how a flow ends the run
// of the real shell.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreGraphics/CGImage.h"
#include "Dispatch/Dispatch.h"
#include "ImageFixtures.h"
#include "LoopbackHttpServer.h"
#include "RunApp.h"
#include "TestText.h"
#include "UIKit/UIImage.h"
#include "simulator/Flow.h"
#include "simulator/FlowReport.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using Kind = FlowStep::Kind;

// Keeps two levels of folders: flows is the flow's own folder, and top_ around it holds what a
// flow must not reach along with the reports, screenshots and containers of the runs.
class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::canonical(testing::makeTemporaryFolder());
    folder_ = top_ / "flows";
    fs::create_directories(folder_ / "fixtures");
    // One byte long, which a script further down checks as r.size === 1 after picking it.
    std::ofstream(folder_ / "fixtures/a.pdf") << "a";
    std::ofstream(folder_ / "fixtures/b.pdf") << "b";
    // The file really exists, so a pick of it is refused for where it lies and not because nothing
    // is there.
    std::ofstream(top_ / "outside.pdf") << "outside";
    // The link's own path is inside the flow's folder while its target is not. It tells a check of
    // the written path apart from one that follows links.
    fs::create_symlink(top_ / "outside.pdf", folder_ / "fixtures/link.pdf");
  }
  // Links are removed as links and not followed, so the one in fixtures needs no special care.
  void TearDown() override { fs::remove_all(top_); }

  fs::path top_, folder_;
};

TEST_F(SimulatorTest, FlowReadsEachKindOfStep) {
  // The second argument, folder_, is the base for the relative paths of the pick steps. No flow
  // file is needed for this call.
  const auto flow = Flow::parse(R"(
steps:
  - tapOn: Pick a document
  - tapOn: {text: OK, index: 1}
  - pan: {on: Photo, dx: 40, dy: -120.5}
  - pinch: {on: Photo, scale: 2, at: [10, 20]}
  - pinch: {on: Photo, scale: 0.5}
  - swipeDown
  - pick: fixtures/a.pdf
  - pick: [fixtures/a.pdf, ./fixtures/../fixtures/b.pdf]
  - cancel
  - waitFor: AvatarCropViewController
    timeout: 12.5
  - assertVisible: "Shared: a.pdf"
  - assertNotVisible: Loading
  - takeScreenshot: home
  - exit
carrier: {number: "13800000000", tokens: [a, b]}
)",
                                folder_);
  // The loop below indexes the table of expected steps with the same i, so a differing count has
  // to end the test first.
  ASSERT_EQ(flow.steps.size(), 14u);
  // In the order of the steps above. The text is the step written anew on one line, without its
  // quotes or its timeout. The target is what a step looks for on the screen, so it is empty for
  // swipeDown, cancel and exit, and for pick, whose paths go into files.
  const struct {
    Kind kind;
    const char* text;
    const char* target;
  } expected[] = {
      {Kind::tapOn, "tapOn: Pick a document", "Pick a document"},
      {Kind::tapOn, "tapOn: {text: OK, index: 1}", "OK"},
      {Kind::pan, "pan: {on: Photo, dx: 40, dy: -120.5}", "Photo"},
      {Kind::pinch, "pinch: {on: Photo, scale: 2, at: [10, 20]}", "Photo"},
      {Kind::pinch, "pinch: {on: Photo, scale: 0.5}", "Photo"},
      {Kind::swipeDown, "swipeDown", ""},
      {Kind::pick, "pick: fixtures/a.pdf", ""},
      {Kind::pick, "pick: [fixtures/a.pdf, ./fixtures/../fixtures/b.pdf]", ""},
      {Kind::cancel, "cancel", ""},
      {Kind::waitFor, "waitFor: AvatarCropViewController", "AvatarCropViewController"},
      {Kind::assertVisible, "assertVisible: Shared: a.pdf", "Shared: a.pdf"},
      {Kind::assertNotVisible, "assertNotVisible: Loading", "Loading"},
      {Kind::takeScreenshot, "takeScreenshot: home", "home"},
      {Kind::exit, "exit", ""},
  };
  for (std::size_t i = 0; i < flow.steps.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    // Steps are numbered from 1, as messages and reports name them, while the list counts from 0.
    EXPECT_EQ(flow.steps[i].number, i + 1);
    EXPECT_EQ(flow.steps[i].kind, expected[i].kind);
    EXPECT_EQ(flow.steps[i].text, expected[i].text);
    EXPECT_EQ(flow.steps[i].target, expected[i].target);
  }
  EXPECT_EQ(flow.steps[1].index, 1u);
  // The parentheses keep the comma inside the braces from splitting the macro's arguments. The
  // same holds for the other braced values compared below.
  EXPECT_EQ(flow.steps[2].translation, (CGPoint{40, -120.5}));
  EXPECT_EQ(flow.steps[3].scale, 2);
  EXPECT_EQ(flow.steps[3].location, (CGPoint{10, 20}));
  // A pinch without "at" has no location at all, which is different from one at (0, 0).
  EXPECT_FALSE(flow.steps[4].location);
  EXPECT_EQ(flow.steps[6].files, std::vector<fs::path>{folder_ / "fixtures/a.pdf"});
  // The second path is tidied as well as joined to the folder: ./fixtures/../fixtures/b.pdf comes
  // out as fixtures/b.pdf, so the two spellings of a file compare equal.
  EXPECT_EQ(flow.steps[7].files,
            (std::vector<fs::path>{folder_ / "fixtures/a.pdf", folder_ / "fixtures/b.pdf"}));
  // A timeout in this form is in seconds and may have a fraction: 12.5 becomes 12500 ms. It is
  // written beside the step's key and not inside its value.
  EXPECT_EQ(flow.steps[9].timeout, std::chrono::milliseconds(12500));
  EXPECT_EQ(flow.steps[0].timeout, FlowStep::defaultTimeout);
  // The carrier map is kept as it is, for whoever plays the carrier.
  ASSERT_TRUE(flow.carrier.IsMap());
  // The number was quoted in the flow and is still readable as text.
  EXPECT_EQ(flow.carrier["number"].as<std::string>(), "13800000000");

  // JSON is YAML too; a flow without a carrier has a null one.
  const auto json =
      Flow::parse(R"({"steps": [{"tapOn": "Go"}, "swipeDown", {"exit": null}]})", folder_);
  ASSERT_EQ(json.steps.size(), 3u);
  EXPECT_EQ(json.steps[0].text, "tapOn: Go");
  // An exit key with a null value is the same step as the bare word exit, which JSON has no way to
  // write without quotes.
  EXPECT_EQ(json.steps[2].kind, Kind::exit);
  EXPECT_TRUE(json.carrier.IsNull());
}

TEST_F(SimulatorTest, FlowRefusesWhatIsNotAFlowInOneLine) {
  // Some rows differ by the check that stops them. A timeout of 0 is a number and fails the
  // timeout's own range, while .inf is refused earlier as no number from -1000000 to 1000000. In
  // the same way a scale of -2 is a number but not positive, and .nan is not accepted as a number
  // at all.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"steps: [", "flow: not valid YAML at line 1, column 1: end of sequence flow not found"},
      {"", "flow: needs a map with a \"steps\" list"},
      {"[]", "flow: needs a map with a \"steps\" list"},
      {"steps: {}", "flow: needs a map with a \"steps\" list"},
      {"steps: []\n---\nsteps: []\n", "flow: holds more than one YAML document; a flow in the common dialect starts with a config "
       "map holding appId, then ---, then its list of commands"},
      {"steps: []\nextra: 1",
       "flow: has \"extra\" at the top, where only \"steps\" and "
       "\"carrier\" belong, each once"},
      {"steps: []\ncarrier: 5", "flow: needs \"carrier\" as a map"},
      // A number beyond what a double holds is text, never a crash.
      {R"({"steps":[1e400]})", "flow: step 1 is not a step: \"1e400\""},
      {R"({"steps":[{"pan": {"on": "P", "dx": 1e400}}]})",
       "flow: step 1 (pan) needs dx as a number from -1000000 to 1000000"},
      {"steps: [tap]", "flow: step 1 is not a step: \"tap\"; did you mean tapOn?"},
      {"steps: [tapOn]", "flow: step 1 (tapOn) needs a value: write \"tapOn: ...\""},
      {"steps: [{tapOn: ''}]", "flow: step 1 (tapOn) needs a text to tap on that is not empty"},
      {"steps: [{tapOn: [a]}]", "flow: step 1 (tapOn) needs a text to tap on as a string"},
      {"steps: [{tapOn: {text: a, index: -1}}]",
       "flow: step 1 (tapOn) needs the index as a whole number from 0 to 10000"},
      {"steps: [{tapOn: {text: a, at: 1}}]",
       "flow: step 1 (tapOn) has \"at\" in its map, which it does not take"},
      {"steps: [{tapOn: a, cancel: ~}]", "flow: step 1 (tapOn) has more than one step in it"},
      {"steps: [{tapOn: a, timeout: 0}]",
       "flow: step 1 (tapOn) needs a timeout of more than 0 and at most 3600 seconds"},
      {"steps: [{tapOn: a, timeout: .inf}]",
       "flow: step 1 (tapOn) needs the timeout as a number from -1000000 to 1000000"},
      {"steps: [{timeout: 3}]", "flow: step 1 has no step in it"},
      {"steps: [{swipeDown: now}]", "flow: step 1 (swipeDown) takes nothing"},
      {"steps: [{pan: {dx: 3}}]", "flow: step 1 (pan) needs \"on\": the label of the scroll view"},
      {"steps: [{pinch: {on: P}}]", "flow: step 1 (pinch) needs a scale"},
      {"steps: [{pinch: {on: P, scale: 0}}]",
       "flow: step 1 (pinch) needs a scale that is a positive, finite number"},
      {"steps: [{pinch: {on: P, scale: -2}}]",
       "flow: step 1 (pinch) needs a scale that is a positive, finite number"},
      {"steps: [{pinch: {on: P, scale: .nan}}]",
       "flow: step 1 (pinch) needs the scale as a number from -1000000 to 1000000"},
      {"steps: [{pinch: {on: P, scale: 2, at: [1]}}]",
       "flow: step 1 (pinch) needs \"at\" as [X, Y]"},
      {"steps: [{takeScreenshot: ../up}]",
       "flow: step 1 (takeScreenshot) needs a file name of 1 to 200 characters without a path "
       "separator or \"..\""},
      {"steps: [{takeScreenshot: a/b}]",
       "flow: step 1 (takeScreenshot) needs a file name of 1 to 200 characters without a path "
       "separator or \"..\""},
      {"steps: [{takeScreenshot: a}, {takeScreenshot: a}]",
       "flow: step 2 (takeScreenshot) reuses the name \"a\""},
      {"steps: [exit, cancel]", "flow: step 1 (exit) is not the last step, which exit must be"},
      {R"({"steps": [{"screen": "documentPicker", "action": "cancel"}]})",
       "flow: step 1 is written the old way ({screen, action}); steps are now tapOn, pick, "
       "cancel, exit and the like"},
      // Picks stay inside the flow's folder, by name and by link.
      {"steps: [{pick: ../outside.pdf}]",
       "flow: step 1 (pick) picks a file outside the flow's folder"},
      {"steps: [{pick: fixtures/../../outside.pdf}]",
       "flow: step 1 (pick) picks a file outside the flow's folder"},
      {"steps: [{pick: fixtures/link.pdf}]",
       "flow: step 1 (pick) picks a file outside the flow's folder"},
      {"steps: [{pick: [fixtures/a.pdf, /etc/hostname]}]",
       "flow: step 1 (pick) needs a path relative to the flow's folder"},
      {"steps: [{pick: fixtures}]", "flow: step 1 (pick) picks something that is not a file"},
      {"steps: [{pick: fixtures/none.pdf}]",
       "flow: step 1 (pick) picks something that is not a file"},
      {"steps: [{pick: []}]", "flow: step 1 (pick) needs 1 to 100 paths"},
      // A message stays one line, whatever the flow holds.
      {"steps: [\"a\\nb\"]", "flow: step 1 is not a step: \"a\\nb\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // folder_ is the same for all rows, so the pick rows meet the fixtures, the link and the
      // file outside that SetUp made.
      Flow::parse(c.text, folder_);
      ADD_FAILURE() << "accepted";
    } catch (const Flow::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Nesting deep enough to exhaust the stack is refused by the parser, not crashed on.
  try {
    Flow::parse("steps: " + std::string(100000, '['), folder_);
    ADD_FAILURE() << "accepted";
  } catch (const Flow::Error& e) {
    // Just the start is checked: where the parser gives up and how it words it are its own affair.
    EXPECT_NE(std::string(e.what()).find("flow: not valid YAML"), std::string::npos) << e.what();
  }
}

TEST_F(SimulatorTest, ReportHasACaseForEveryStep) {
  using Status = FlowStepOutcome::Status;
  // U+FFFE, U+FFFF and control characters cannot stand in XML 1.0 even escaped.
  Flow flow = Flow::parse(
      "steps: [{tapOn: \"<Go & \\\"see\\\">\\uFFFE\\uFFFF\\x01\"}, cancel, {tapOn: Next}, exit]",
      folder_);
  // The parsed text carries no name, so it is set by hand. It ends up on testsuites, on testsuite
  // and as the classname of the cases.
  flow.name = "main";
  // Outcomes belong to steps by position, four of each. The step still marked running counts as a
  // failure, which makes 2 failures and 1 skipped out of 4. The time of the suite is the 5.5
  // passed in, not the sum of the steps, which would be 6.25.
  const std::string xml =
      flowReportXML(flow,
                    {{Status::passed, 0.25, "", "", {"/shots/a.png"}},
                     {Status::failed,
                      5,
                      "uncaught exception in a timer: Error: x",
                      "Error: x\n    f@src/a.js:1:2",
                      {}},
                     {Status::running, 1, "", "", {}},
                     {Status::skipped, 0, "the run ended before this step", "", {}}},
                    5.5, {"hello <console>\n", "Orvanta: a line\n"});
  // U+FFFE and U+FFFF each come out as the bytes EF BF BD, the replacement character U+FFFD, while
  // the control character stands as the four visible characters \x01. The last argument of
  // flowReportXML supplies the run's output and errors, which close the suite after its cases.
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuites name=\"main\" tests=\"4\" failures=\"2\" errors=\"0\" skipped=\"1\" "
            "time=\"5.500\">\n"
            "  <testsuite name=\"main\" tests=\"4\" failures=\"2\" errors=\"0\" skipped=\"1\" "
            "time=\"5.500\">\n"
            "    <testcase name=\"tapOn: &lt;Go &amp; &quot;see&quot;&gt;\xEF\xBF\xBD\xEF\xBF\xBD"
            "\\x01\" classname=\"main\" time=\"0.250\">\n"
            "      <system-out>[[ATTACHMENT|/shots/a.png]]\n</system-out>\n"
            "    </testcase>\n"
            "    <testcase name=\"cancel\" classname=\"main\" time=\"5.000\">\n"
            "      <failure message=\"uncaught exception in a timer: Error: x\" type=\"step 2\">"
            "Error: x\n    f@src/a.js:1:2</failure>\n"
            "    </testcase>\n"
            "    <testcase name=\"tapOn: Next\" classname=\"main\" time=\"1.000\">\n"
            "      <failure message=\"not finished: the run ended while this step was running\" "
            "type=\"step 3\"/>\n"
            "    </testcase>\n"
            "    <testcase name=\"exit\" classname=\"main\" time=\"0.000\">\n"
            "      <skipped message=\"the run ended before this step\"/>\n"
            "    </testcase>\n"
            "    <system-out>hello &lt;console&gt;\n</system-out>\n"
            "    <system-err>Orvanta: a line\n</system-err>\n"
            "  </testsuite>\n"
            "</testsuites>\n");
  // What reaches the XML text is only what XML can hold, whatever the flow or the app wrote.
  Flow odd;
  // Built by hand and not parsed, so that raw bytes reach the XML writer without the escaping a
  // parsed step text has gone through.
  odd.steps.push_back(FlowStep{});
  // The nine bytes are the letter a, U+FFFE in three bytes, the control byte 02, the surrogate
  // U+D800 in three bytes, which UTF-8 does not allow, and C3, the first byte of a pair whose
  // second never comes.
  odd.steps.back().text = std::string("a\xEF\xBF\xBE\x02\xED\xA0\x80\xC3", 9);
  // The length of 6 is given so that the NUL at the end is part of the string. A plain literal
  // would stop before it.
  const std::string oddXML = flowReportXML(odd, {{Status::failed, 0, "\xEF\xBF\xBF", "", {}}}, 0,
                                           {std::string("\x1b[31m\x00", 6), ""});
  EXPECT_EQ(oddXML.find("\xEF\xBF\xBE"), std::string::npos);
  EXPECT_EQ(oddXML.find("\xEF\xBF\xBF"), std::string::npos);
  // Without the cast a byte of 0x80 or more could be negative where char is signed and would
  // wrongly count as a control character.
  for (const char c : oddXML) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
}

// One launch per row: how the run ends is what is being tested.
TEST_F(SimulatorTest, FlowEndsTheRun) {
  // Placed outside the flow's folder, so the report and the flow that made it do not mix.
  const std::string report = (top_ / "report.xml").string();
  // A script is the body of the app's start function. It can use docs, the path of the container's
  // Documents folder, and it ends the run with 1 itself when a picker or the share sheet gave it
  // something unexpected.
  const struct {
    const char* name;
    const char* flow;  // null: no --flow
    const char* script;
    // A failed or unfinished step gives 1 and a flow refused at launch gives 2. A script calling
    // host.exit(0) in the middle of a flow does not hide the step it cut short: that row expects
    // 1.
    int status;
    // Messages quote the step as it was read, with defaults filled in: the pan written with dx
    // alone is named with dy: 0 as well. A step that waited says for how long, while one that
    // cannot succeed, such as the pan on a label, carries no such time.
    const char* err;       // the whole of standard error
    const char* reported;  // text the report holds, or null for no report
  } cases[] = {
      {"without a flow, pickers are cancelled and sheets dismissed", nullptr, R"JS(
        const r = await host.modules.DocumentPicker.getDocument();
        const s = await host.modules.Sharing.share("file://" + docs + "/a.txt");
        host.exit(r.canceled === true && s === null ? 0 : 1);)JS",
       0, "", nullptr},
      {"an exit step ends the run once the screens are gone, whatever the script does next",
       "steps: [cancel, exit]", R"JS(
        await host.modules.DocumentPicker.getDocument();
        setInterval(() => {}, 1000);)JS",
       0, "", "<testcase name=\"exit\" classname=\"flow\""},
      {"picks and cancels answer the picker and the share sheet in front",
       "steps: [{waitFor: UIDocumentPickerViewController}, {pick: fixtures/a.pdf}, "
       "{waitFor: UIActivityViewController}, cancel]",
       R"JS(
        const r = await host.modules.DocumentPicker.getDocument();
        const s = await host.modules.Sharing.share("file://" + docs + "/a.txt");
        host.exit(r.name === "a.pdf" && r.size === 1 && s === null ? 0 : 1);)JS",
       0, "", "tests=\"4\" failures=\"0\" errors=\"0\" skipped=\"0\""},
      {"a step whose target never comes fails with its number, text and what was missing",
       "steps: [cancel, {pick: fixtures/a.pdf, timeout: 0.2}, exit]", R"JS(
        await host.modules.DocumentPicker.getDocument();
        await host.modules.Sharing.share("file://" + docs + "/a.txt");)JS",
       1,
       "Orvanta: flow step 2 \"pick: fixtures/a.pdf\" failed: no picker was up to pick from "
       "after 0.2 s; on screen: no text\n",
       "<failure message=\"no picker was up to pick from after 0.2 s; on screen: no text\" "
       "type=\"step 2\"/>"},
      {"a run the script ends early fails the step it was on and still leaves its report",
       "steps: [cancel, {tapOn: Never}]",
       R"JS(
        await host.modules.DocumentPicker.getDocument();
        host.exit(0);)JS",
       1, "Orvanta: the run ended during flow step 2 \"tapOn: Never\"\n",
       "<failure message=\"the run ended before this step was done; on screen: no text\" "
       "type=\"step 2\"/>"},
      {"a pan on a view that is not a scroll view fails at once",
       "steps: [{pan: {on: Plain, dx: 5}}]", "await host.ui.render({type: 'text', text: 'Plain'});",
       1,
       "Orvanta: flow step 1 \"pan: {on: Plain, dx: 5, dy: 0}\" failed: the view labelled "
       "\"Plain\" is not a scroll view; on screen: \"Plain\" (label)\n",
       "<failure message=\"the view labelled &quot;Plain&quot; is not a scroll view"},
      {"a swipe with no sheet up waits, then fails", "steps: [{swipeDown: ~, timeout: 0.1}]", "", 1,
       "Orvanta: flow step 1 \"swipeDown\" failed: no sheet was up to swipe down after 0.1 s; "
       "on screen: no text\n",
       "tests=\"1\" failures=\"1\""},
      {"a malformed flow ends the run at launch", "steps: [{pinch: {on: P, scale: 0}}]",
       "host.exit(0);", 2,
       "Orvanta: flow: step 1 (pinch) needs a scale that is a positive, finite number\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto container = top_ / "container";
    // Rows share these paths, so what an earlier row left in the container is cleared before the
    // next launch.
    fs::remove_all(container);
    // A report left from the row before would satisfy a search for its text, or break a row that
    // expects none.
    fs::remove(report);
    fs::create_directories(container / "Documents");
    // The file that the scripts hand to the share sheet.
    std::ofstream(container / "Documents/a.txt") << "a";
    std::vector<std::string> arguments;
    // Without a flow the run gets no --report either, so the first row covers how pickers and
    // sheets behave when nobody plays the user.
    if (c.flow) {
      std::ofstream(folder_ / "flow.yaml") << c.flow;
      arguments = {"--flow", (folder_ / "flow.yaml").string(), "--report", report};
    }
    // docs is declared ahead of registerApplication, outside the start function, and points into
    // the same container that is passed as the last argument.
    const auto app = testing::runApp(
        "const docs = " + ("\"" + (container / "Documents").string() + "\"") +
            ";\nhost.registerApplication(\"main\", async () => {" + c.script + "\n});",
        arguments, container.string());
    EXPECT_EQ(app.status, c.status) << app.err;
    // Compared whole, so a stray warning fails the row even when the status is right.
    EXPECT_EQ(app.err, c.err);
    // A null also covers the malformed flow: it is refused so early that --report leaves no file
    // behind.
    if (c.reported)
      EXPECT_NE(testing::readFile(report).find(c.reported), std::string::npos)
          << testing::readFile(report);
    else
      EXPECT_FALSE(fs::exists(report));
  }
}

// However a flow's run ends, its status and its report say the same: one launch per ending.
TEST_F(SimulatorTest, EveryEndingOfAFlowShowsInItsStatusAndItsReport) {
  // The report and the screenshots share one folder, which does not exist when a run begins.
  const std::string report = (top_ / "out/report.xml").string();
  const std::string shots = (top_ / "out").string();
  // A button that throws or leaves a rejection unhandled when tapped, and a screen that says so.
  const std::string buttons = R"JS(
    host.registerApplication("main", async () => {
      console.log("started");
      await host.ui.render({type: "stack", children: [
        {type: "text", text: "Count 0"},
        {type: "button", title: "Throw", onPress: () => { throw new Error("boom"); }},
        {type: "button", title: "Reject", onPress: () => { Promise.reject(new Error("lost")); }},
      ]});
    });)JS";
  // In the first two rows the tap itself passes, and the error its handler raises fails the step
  // running by then, which is step 2. Rows that queue host.exit(0) before they throw make sure
  // that a clean exit asked for by the script cannot cover up a failed start.
  const struct {
    const char* name;
    std::string bundle;
    const char* flow;
    // Added after the flow and the report. In the --timeout row the run's limit of 1 second passes
    // long before the step's own 60, so the step is ended from outside and says so.
    std::vector<std::string> arguments;
    int status;
    // Searched for and not compared whole, unlike in the test above, because some of these runs
    // print more, such as the stack of an error.
    const char* err;       // a line standard error holds
    const char* reported;  // what the report holds
  } cases[] = {
      {"a handler that throws fails the step that runs", buttons,
       "steps: [{tapOn: Throw}, {assertVisible: Never}, exit]", {}, 1,
       "Orvanta: flow step 2 \"assertVisible: Never\" failed: uncaught exception in a handler "
       "of the screen: Error: boom; on screen: \"Count 0\" (label), \"Throw\" (button), \"Reject\" "
       "(button)\n",
       "<failure message=\"uncaught exception in a handler of the screen: Error: boom; on "},
      {"a rejection nobody handles fails it too", buttons,
       "steps: [{tapOn: Reject}, {assertVisible: Never}, exit]", {}, 1,
       "failed: unhandled promise rejection: Error: lost;", "failures=\"1\""},
      {"--allow-script-errors prints them and goes on", buttons,
       "steps: [{tapOn: Throw}, {assertVisible: Count 0}, exit]", {"--allow-script-errors"}, 0,
       "Orvanta: uncaught exception in a handler of the screen: Error: boom\n", "failures=\"0\""},
      {"a timeout fails the step it ends", buttons, "steps: [{assertVisible: Never, timeout: 60}]",
       {"--timeout", "1"}, 1, "Orvanta: the run ended during flow step 1 \"assertVisible: Never\"",
       "<failure message=\"the run ended before this step was done: the --timeout passed; on "},
      {"what escapes the start ends the run with 1 on the first step",
       "host.registerApplication('main', () => { queueMicrotask(() => host.exit(0)); "
       "throw new Error('no start'); });",
       "steps: [exit]",
       {},
       1,
       "Orvanta: the application \"main\" failed to start: Error: no start",
       "<failure message=\"the application &quot;main&quot; failed to start: Error: no start;"},
      {"a bundle that throws at its top level ends it with 2",
       "Promise.resolve().then(() => host.exit(0)); throw new Error('top');",
       "steps: [exit]",
       {},
       2,
       ": Error: top",
       "failures=\"1\""},
      {"a flow with no steps ends with 0 once the app has started and settled",
       "host.registerApplication('main', async () => { await null; console.log('started'); });",
       "steps: []", {}, 0, "", "<system-out>started\n</system-out>"},
      {"a flow of only exit runs the app's start first",
       "host.registerApplication('main', async () => { await null; console.log('started'); });",
       "steps: [exit]",
       {},
       0,
       "",
       "<system-out>started\n</system-out>"},
      {"a failed step shows its screen, names what is there and writes failed-step-N.png",
       buttons,
       "steps: [{tapOn: Thorw, timeout: 0.1}]",
       {"--screenshots", shots},
       1,
       "failed: no visible, enabled view shows \"Thorw\" after 0.1 s; did you mean \"Throw\"?; on "
       "screen: \"Count 0\" (label), \"Throw\" (button), \"Reject\" (button)\n",
       "[[ATTACHMENT|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the folder away with the report and the pictures in it, so the run has to make the
    // folder its report goes in, and nothing is left from the row before.
    fs::remove_all(top_ / "out");
    std::ofstream(folder_ / "flow.yaml") << c.flow;
    std::vector<std::string> arguments = {"--flow", (folder_ / "flow.yaml").string(), "--report",
                                          report};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto app = testing::runApp(c.bundle, arguments);
    EXPECT_EQ(app.status, c.status) << app.err;
    EXPECT_NE(app.err.find(c.err), std::string::npos) << app.err;
    const std::string xml = testing::readFile(report);
    EXPECT_NE(xml.find(c.reported), std::string::npos) << xml;
    // Ties the two answers together: no failures in the report exactly when the status is 0. A run
    // that ended with 2 therefore has to show a failure in its report as well.
    EXPECT_EQ(xml.find("failures=\"0\"") != std::string::npos, c.status == 0) << xml;
    // The closing tag has 13 characters and the line break is the fourteenth. Finding them at the
    // very end shows that the report was written to its end.
    EXPECT_EQ(xml.substr(xml.size() - 14), "</testsuites>\n");
  }
  // These look at the last row alone, the one run with --screenshots, because the folder was
  // emptied before it. The step that failed there was the first, which gives the picture its
  // number.
  EXPECT_TRUE(fs::exists(top_ / "out/failed-step-1.png"));
  EXPECT_NE(testing::readFile(report).find("[[ATTACHMENT|" + shots + "/failed-step-1.png]]"),
            std::string::npos);
}

// The first step meets the app once it has started: a launch screen is there to see, and a
// screenshot as the first step has a window to draw.
TEST_F(SimulatorTest, TheFirstStepWaitsForTheAppToStart) {
  // Loading is on the screen for about 300 ms before Ready replaces it. The picture and the first
  // assertion have to happen in that time, so a start that was waited for too long would fail here
  // just as one not waited for.
  std::ofstream(folder_ / "flow.yaml") << "steps: [{takeScreenshot: launch}, {assertVisible: "
                                          "Loading}, {assertVisible: Ready}, exit]";
  // The start function does not wait for its timer, so it is through while Loading is still up.
  // Ready arrives afterwards, during the steps.
  const auto app = testing::runApp(
      R"JS(
    host.registerApplication("main", async () => {
      await host.ui.render({type: "text", text: "Loading"});
      setTimeout(() => host.ui.render({type: "text", text: "Ready"}), 300);
    });)JS",
      {"--flow", (folder_ / "flow.yaml").string(), "--screenshots", (top_ / "shots").string()});
  EXPECT_EQ(app.status, 0) << app.err;
  EXPECT_TRUE(fs::exists(top_ / "shots/launch.png"));
}

// A report is whole whenever the process ends, and names the step it was on.
TEST_F(SimulatorTest, AKilledRunLeavesAReportNamingTheStepItWasOn) {
  // Written out by hand because this run is launched without runApp: the test needs the process id
  // to kill it at a chosen moment.
  const std::string bundle = (top_ / "app.js").string();
  std::ofstream(bundle) << "host.registerApplication('main', () => host.ui.render({type: 'text', "
                           "text: 'Here'}));";
  std::ofstream(folder_ / "flow.yaml")
      << "steps: [{assertVisible: Here}, {assertVisible: Never, timeout: 60}, exit]";
  const std::string report = (top_ / "report.xml").string();
  // This path and the ones after it are kept in named strings, since argv below stores pointers
  // into them that must hold until execv.
  const std::string program = testing::appPackagePath() + "/Orvanta";
  const std::string data = (top_ / "data").string();
  const std::string flow = (folder_ / "flow.yaml").string();
  // Assembled before the fork, so the child has nothing left to do but exec. The null at the end
  // is what execv takes as the end of the list.
  const char* argv[] = {program.c_str(), "--bundle",   bundle.c_str(), "--data-dir",   data.c_str(),
                        "--flow",        flow.c_str(), "--report",     report.c_str(), nullptr};
  // The report is the person's file, made as their umask says, like any program's.
  const mode_t umask = ::umask(027);
  // The child inherits the mask just set, and the parent puts its own back straight after. Should
  // execv fail, _exit leaves with 127 without running the exit handlers this process registered.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(program.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::umask(umask);
  // Checked after the mask is restored, so a failed fork does not leave the changed mask to later
  // tests.
  ASSERT_GE(pid, 0);
  // Waits for the moment to kill by reading the report itself, for at most 20 seconds. The result
  // is kept and tested later, because the child has to be killed and collected in either case.
  const bool onSecondStep = RunLoop::runUntil(
      [&] {
        // This phrase stands in the report while step 2 is under way, so the file must be brought
        // up to date as the run goes and not just at its end.
        return testing::readFile(report).find("running\" type=\"step 2\"") != std::string::npos;
      },
      std::chrono::seconds(20));
  ::kill(pid, SIGKILL);
  // waitpid collects the child before the assertion that follows, so a failed wait leaves no
  // process behind. It also means that nothing writes to the report any more when it is read
  // below.
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(onSecondStep);
  const std::string xml = testing::readFile(report);
  // The search stops before the value of the time, which differs from run to run.
  EXPECT_NE(xml.find("<testcase name=\"assertVisible: Here\" classname=\"flow\" time="),
            std::string::npos);
  EXPECT_NE(xml.find("<failure message=\"not finished: the run ended while this step was "
                     "running\" type=\"step 2\"/>"),
            std::string::npos)
      << xml;
  // The step that was running is the one failure. The first had passed, and exit was never
  // reached.
  EXPECT_NE(xml.find("failures=\"1\""), std::string::npos);
  // SIGKILL cannot be caught, so the process had no chance to complete the file as it died. The
  // closing tag was already there.
  EXPECT_EQ(xml.substr(xml.size() - 14), "</testsuites>\n");
  struct stat info {};
  ASSERT_EQ(::stat(report.c_str(), &info), 0);
  // New files ask for 0666, and a mask of 027 takes away writing for the group and everything for
  // others: 0666 without 027 is 0640. The 0777 drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(SimulatorTest, OutputsThatCannotBeWrittenEndTheRunBeforeLaunch) {
  // Mode 0500, set next, lets the owner list and enter the folder but not create anything in it.
  fs::create_directories(top_ / "locked");
  ::chmod((top_ / "locked").c_str(), 0500);
  // A plain file where a folder is wanted. Nothing can be made below it, so file/sub and
  // file/report.xml fail whoever runs the test.
  std::ofstream(top_ / "file") << "x";
  // These are mistakes in the arguments, found before the app starts, which is why the loop
  // expects the same status 2 in all four rows. The last row names a folder where --report needs a
  // file.
  const struct {
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {{"--screenshots", (top_ / "file").string()},
       "Orvanta: --screenshots: cannot write in that folder\n"},
      {{"--screenshots", (top_ / "file/sub").string()},
       "Orvanta: --screenshots: cannot write in that folder\n"},
      {{"--report", (top_ / "file/report.xml").string()},
       "Orvanta: --report: cannot write in the report's folder\n"},
      {{"--report", top_.string()},
       "Orvanta: --report: needs a file path, such as out/report.xml\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // The script would leave a mark if it ran.
    const auto app = testing::runApp("console.log('ran'); host.exit(0);", c.arguments);
    EXPECT_EQ(app.status, 2);
    EXPECT_EQ(app.err, c.err);
    // The script's first act is to print, so empty output shows that it never started.
    EXPECT_EQ(app.out, "");
  }
  // Root writes anywhere; the locked folder only tells for other users.
  if (::geteuid() != 0) {
    // The message is not compared here; the refusal itself is the point.
    const auto app =
        testing::runApp("host.exit(0);", {"--screenshots", (top_ / "locked").string()});
    EXPECT_EQ(app.status, 2);
  }
  ::chmod((top_ / "locked").c_str(), 0700);
}

// The script's screen: trees that are not valid are refused with the node named and leave the
// screen as it was; buttons run their handlers on the JS thread; flows find all of it.
TEST_F(SimulatorTest, ScriptScreenShowsOnlyValidTrees) {
  // Passed to runApp below as the app's container. It is the boundary that file: pictures are held
  // to.
  const auto container = top_ / "container";
  fs::create_directories(container / "Documents");
  // A picture that does decode. The tree with an unknown resizeMode uses it too, so that its
  // resize mode is the one thing wrong with it.
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAD0lEQVR42mNgaPgPQhAKACX2Bf0ZCSOMAAAAAElFTkSu"
      "QmCC";
  // Its contents are no picture either, yet the message expected below speaks of where it lies.
  // The place has to be judged before the contents.
  std::ofstream(top_ / "outside.png") << "not read";
  std::ofstream(container / "Documents/p.png") << "not a picture";
  // Good and Picture come from the one valid tree rendered first, and most of the refused trees
  // hold the text Bad, so a tree that was taken over in part would show. The button is rendered
  // last, after all the refusals, and proves that the screen still accepts a valid tree.
  std::ofstream(folder_ / "ui.yaml")
      << "steps: [{assertVisible: Good}, {assertVisible: Picture}, {assertNotVisible: Bad},\n"
         "  {tapOn: Press me}, {assertVisible: Pressed}, exit]\n";
  // bad puts the faulty node second in a stack, so its errors name tree.children[1]. The wide tree
  // has 10001 texts and the stack around them, just past the limit of 10000. The lying tree has as
  // many but overrides map to return nothing, and must still be counted in full. The cycle is
  // found when the outer stack turns up again two levels down, at children[0].children[0].
  const auto app =
      testing::runApp("const PNG = 'data:image/png;base64," + png + "';\n" + "const DOCS = '" +
                          (container / "Documents").string() + "';\n" + "const OUTSIDE = '" +
                          top_.string() + "/outside.png';\n" + R"JS(
host.registerApplication("main", async () => {
  const cycle = { type: "stack", children: [] };
  cycle.children.push({ type: "stack", children: [cycle] });
  const wide = { type: "stack", children: [] };
  for (let i = 0; i < 10001; i++) wide.children.push({ type: "text", text: "Bad" });
  // What native code reads counts, not what the tree says of itself.
  const lying = { type: "stack", children: wide.children.slice() };
  lying.children.map = () => [];
  class Node { constructor() { this.type = "text"; this.text = "Bad"; } }
  let deep = { type: "text", text: "Bad" };
  for (let i = 0; i < 40; i++) deep = { type: "stack", children: [deep] };
  const bad = (node) => ({ type: "stack", children: [{ type: "text", text: "Bad" }, node] });
  const trees = [
    ["an unknown type", bad({ type: "video" })],
    ["a bad colour", bad({ type: "text", text: "x", color: "red" })],
    ["a short colour", bad({ type: "stack", background: "#FFF" })],
    ["an unknown weight", bad({ type: "text", text: "x", weight: "heavy" })],
    ["a negative padding", bad({ type: "stack", padding: -1 })],
    ["an unknown key", bad({ type: "button", title: "x", colour: "#000000" })],
    ["a button without a title", bad({ type: "button" })],
    ["an onPress that is not a function", bad({ type: "button", title: "x", onPress: 3 })],
    ["an image that is not a picture", bad({ type: "image", uri: "data:image/png;base64,AAAA" })],
    ["an image of another type", bad({ type: "image", uri: "data:image/gif;base64,AAAA" })],
    ["an image outside the container", bad({ type: "image", uri: "file://" + OUTSIDE })],
    ["a file that is not a picture", bad({ type: "image", uri: "file://" + DOCS + "/p.png" })],
    ["a cycle", cycle],
    ["more than 10000 nodes", wide],
    ["deeper than 30 levels", deep],
    ["not an object", 5],
    ["a function under an unknown key", bad({ type: "button", title: "x", onClick: () => {} })],
    ["an own map", lying],
    ["a class instance", bad(new Node())],
    ["a Date", bad(new Date())],
    ["an unknown direction", bad({ type: "stack", direction: "diagonal" })],
    ["an unknown alignment", bad({ type: "stack", align: "middle" })],
    ["an unknown justification", bad({ type: "stack", justify: "around" })],
    ["a negative flex", bad({ type: "text", text: "x", flex: -1 })],
    ["an endless width", bad({ type: "text", text: "x", width: Infinity })],
    ["an unknown keyboard", bad({ type: "input", keyboard: "emoji" })],
    ["an unknown resize mode", bad({ type: "image", uri: PNG, resizeMode: "tile" })],
    ["an unknown button style", bad({ type: "button", title: "x", style: "tinted" })],
  ];
  await host.ui.render({ type: "stack", children: [{ type: "text", text: "Good" },
                                                 { type: "image", uri: PNG, label: "Picture" }] });
  for (const [name, tree] of trees) {
    try {
      await host.ui.render(tree);
      console.log(name + ": accepted");
    } catch (error) {
      console.log(name + ": " + error.code + ": " + error.message);
    }
  }
  await host.ui.pop().catch((error) => console.log("a pop of the last screen: " + error.code + ": " + error.message));
  await host.ui.render({ type: "stack", children: [
      { type: "text", text: "Good" }, { type: "image", uri: PNG, label: "Picture" },
      { type: "button", title: "Press me", onPress: () => {
          host.ui.render({ type: "text", text: "Pressed" });
        } }] });
});
)JS",
                      {"--flow", (folder_ / "ui.yaml").string()}, container.string());
  // A status of 0 says that the flow's steps passed, exit included, so the screen really was left
  // alone between the refusals.
  EXPECT_EQ(app.status, 0) << app.err;
  EXPECT_EQ(app.err, "");
  // Joins the error's code and the start of its message as the script prints them. The limit of
  // 10000 nodes concerns the tree as a whole and names no node, so those two lines are written out
  // without it.
  const std::string invalid = ": ERR_UI_INVALID_TREE: host.ui.render: tree";
  // One comparison of the whole output, so the order of the trees counts and a tree that was
  // accepted shows up as a differing line. The path of the deep tree has 31 parts: the first node
  // beyond level 30 is the one named.
  EXPECT_EQ(
      app.out,
      "an unknown type" + invalid +
          ".children[1] has an unknown type; a node is a stack, scroll, text, image, button or "
          "input\n"
          "a bad colour" +
          invalid +
          ".children[1] color must be a colour \"#RRGGBB\"\n"
          "a short colour" +
          invalid +
          ".children[1] background must be a colour \"#RRGGBB\"\n"
          "an unknown weight" +
          invalid +
          ".children[1] weight must be \"regular\", \"medium\", \"semibold\" or \"bold\"\n"
          "a negative padding" +
          invalid +
          ".children[1] padding must be made of numbers from 0 to 10000\n"
          "an unknown key" +
          invalid +
          ".children[1] has \"colour\", which a button node does not take\n"
          "a button without a title" +
          invalid +
          ".children[1] needs a title\n"
          "an onPress that is not a function" +
          invalid +
          ".children[1].onPress must be a function\n"
          "an image that is not a picture" +
          invalid +
          ".children[1] uri holds no PNG or JPEG picture that can be decoded\n"
          "an image of another type" +
          invalid +
          ".children[1] uri must be a data:image/png;base64 or data:image/jpeg;base64 URL\n"
          "an image outside the container" +
          invalid +
          ".children[1] uri names a file outside the app's data container\n"
          "a file that is not a picture" +
          invalid +
          ".children[1] uri holds no PNG or JPEG picture that can be decoded\n"
          "a cycle" +
          invalid +
          ".children[0].children[0] contains itself (the tree has a cycle)\n"
          "more than 10000 nodes: ERR_UI_INVALID_TREE: host.ui.render: the tree has more than "
          "10000 nodes\n"
          "deeper than 30 levels" +
          invalid +
          ".children[0].children[0].children[0].children[0].children[0].children[0].children[0]."
          "children[0].children[0].children[0].children[0].children[0].children[0].children[0]."
          "children[0].children[0].children[0].children[0].children[0].children[0].children[0]."
          "children[0].children[0].children[0].children[0].children[0].children[0].children[0]."
          "children[0].children[0].children[0] is nested deeper than 30 levels\n"
          "not an object" +
          invalid + " is not a node object\n" + "a function under an unknown key" + invalid +
          ".children[1] has \"onClick\" holding a function, which a button node does not take\n"
          "an own map: ERR_UI_INVALID_TREE: host.ui.render: the tree has more than 10000 nodes\n"
          "a class instance" +
          invalid +
          ".children[1] is not a plain object (a class instance, a Date or another built-in "
          "object)\n"
          "a Date" +
          invalid +
          ".children[1] is not a plain object (a class instance, a Date or another built-in "
          "object)\n"
          "an unknown direction" +
          invalid +
          ".children[1] direction must be \"column\" or \"row\"\n"
          "an unknown alignment" +
          invalid +
          ".children[1] align must be \"stretch\", \"start\", \"center\" or \"end\"\n"
          "an unknown justification" +
          invalid +
          ".children[1] justify must be \"start\", \"center\", \"end\" or \"space-between\"\n"
          "a negative flex" +
          invalid +
          ".children[1] flex must be a number from 0 to 10000\n"
          "an endless width" +
          invalid +
          ".children[1] width must be a number from 0 to 10000\n"
          "an unknown keyboard" +
          invalid +
          ".children[1] keyboard must be \"default\", \"number\", \"phone\" or \"email\"\n"
          "an unknown resize mode" +
          invalid +
          ".children[1] resizeMode must be \"cover\", \"contain\" or \"stretch\"\n"
          "an unknown button style" +
          invalid +
          ".children[1] style must be \"plain\" or \"filled\"\n"
          "a pop of the last screen: ERR_UI_NAVIGATION: host.ui.pop: there is no screen below "
          "this one to go back to\n");
}

// Typing as a person does: a character at a time into the focused field, each a change the script
// hears and renders again; the field's maximum length holds, erasing and the return key reach the
// script, a disabled button takes no tap, and typing with no field focused fails the step. The
// keyboard hides what is under it; a secure field's text is not there to find.
TEST_F(SimulatorTest, TypingReachesTheScriptAndKeepsTheFieldsLimits) {
  // The script holds the text and renders again on each change, so the field's value always comes
  // back from the script. Go is disabled below three characters, Empty appears for no text, and
  // the flexible stack pushes Bottom down to where the keyboard covers it.
  const std::string bundle = R"JS(
host.registerApplication("main", async () => {
  let text = "";
  const render = () => host.ui.render({ type: "stack", padding: 16, spacing: 8, children: [
    { type: "input", id: "field", value: text, maxLength: 5, returnKey: "done",
      onChangeText: (t) => { text = t; console.log("changed " + t); render(); },
      onSubmit: (t) => console.log("submitted " + t) },
    { type: "button", title: "Go", disabled: text.length < 3, onPress: () => console.log("go " + text) },
    text === "" && { type: "text", text: "Empty" },
    { type: "input", secure: true, value: "1234" },
    { type: "stack", flex: 1 },
    { type: "text", text: "Bottom" },
  ] });
  await render();
});
)JS";
  // In the first row f and g go beyond maxLength 5 and cause no change, so typing stops at abcde.
  // Erasing 2 leaves abc, still long enough for Go, which prints go abc. eraseText without a
  // number then clears the rest one character at a time, and Enter submits the empty text. In the
  // second row ab has two characters, so Go stays disabled.
  const struct {
    const char* name;
    const char* steps;
    int status;
    const char* out;
    // The disabled button is waited for and its message carries the 0.3 s. Typing with no focus
    // fails without a wait. The lists of what is on screen leave out the secure field and its
    // 1234.
    const char* err;
  } cases[] = {
      {"typing past the limit, erasing, tapping and submitting",
       "[{assertVisible: Bottom}, {assertNotVisible: '1234'}, {tapOn: field},\n"
       " {assertNotVisible: Bottom}, {inputText: abcdefg}, {assertVisible: abcde}, {eraseText: "
       "2},\n"
       " {tapOn: Go}, eraseText, {assertVisible: Empty}, {pressKey: Enter}, {assertVisible: "
       "Bottom},\n"
       " exit]",
       0,
       "changed a\nchanged ab\nchanged abc\nchanged abcd\nchanged abcde\nchanged abcd\n"
       "changed abc\ngo abc\nchanged ab\nchanged a\nchanged \nsubmitted \n",
       ""},
      {"a disabled button, with the keyboard put away",
       "[{tapOn: field}, {inputText: ab}, hideKeyboard, {assertVisible: Bottom},\n"
       " {tapOn: Go, timeout: 0.3}]",
       1, "changed a\nchanged ab\n",
       "Orvanta: flow step 5 \"tapOn: Go\" failed: the view showing \"Go\" is not enabled after "
       "0.3 s; on screen: \"Go\" (button), \"Bottom\" (label)\n"},
      {"typing without a focused field", "[{inputText: ab}]", 1, "",
       "Orvanta: flow step 1 \"inputText: ab\" failed: no text field has the focus (tap one "
       "first); on screen: \"Go\" (button), \"Empty\" (label), \"Bottom\" (label)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(folder_ / "typing.yaml") << "steps: " << c.steps << "\n";
    const auto app = testing::runApp(bundle, {"--flow", (folder_ / "typing.yaml").string()});
    EXPECT_EQ(app.status, c.status) << app.err;
    // Each change has its own line, so this shows both that characters arrive singly and that none
    // is reported twice when the script renders again in between.
    EXPECT_EQ(app.out, c.out);
    EXPECT_EQ(app.err, c.err);
  }
}

// A pushed screen's onBack hears it leave, by the back button or by host.ui.pop(), so the script
// knows which screen its next render lands on.
TEST_F(SimulatorTest, APushedScreenHearsItLeave) {
  // onBack renders the home screen with the new count. That render works only if the pushed screen
  // has already left when onBack is called; otherwise it would land on the screen going away, and
  // the new text would not be found on Home.
  const std::string bundle = R"JS(
host.registerApplication("main", async () => {
  let backs = 0;
  const home = () => host.ui.render({ type: "stack", children: [
    { type: "text", text: "Home after " + backs },
    { type: "button", title: "Open", onPress: () => host.ui.push(
        { type: "button", title: "Close", onPress: () => host.ui.pop() },
        { title: "Detail", onBack: () => { backs++; home(); } }) },
  ] });
  await home();
});
)JS";
  // Leaves the pushed screen once by the back step and once by the app's own Close button. The
  // count reaches 1 and then 2, so each way out calls onBack exactly once. waitFor finds the
  // screen by its title, Detail.
  std::ofstream(folder_ / "back.yaml")
      << "steps:\n  - tapOn: Open\n  - waitFor: Detail\n  - back\n  - assertVisible: Home after 1\n"
         "  - tapOn: Open\n  - tapOn: Close\n  - assertVisible: Home after 2\n  - exit\n";
  const auto app = testing::runApp(bundle, {"--flow", (folder_ / "back.yaml").string()});
  EXPECT_EQ(app.status, 0) << app.err;
  // Popping a screen with no other below it is an error, so empty output also says that neither
  // way out popped twice.
  EXPECT_EQ(app.err, "");
}

// The example app's notes: a list that scrolls to its end, a row tapped there opens its screen,
// back returns, and a typed note is added at the end of the list.
TEST_F(SimulatorTest, TheNotesFlowScrollsTypesAndGoesBack) {
  const auto shots = top_ / "notes";
  // runPackage is given no bundle: what runs is the app in the package, driven by the flow in the
  // examples folder.
  const auto app = testing::runPackage(
      {"--flow", testing::examplesPath() + "/flows/notes.yaml", "--screenshots", shots.string()});
  ASSERT_EQ(app.status, 0) << app.err;
  // Pins the number of the new note along with its text, so changing how many notes the example
  // starts with changes this line too.
  EXPECT_NE(app.out.find("added note 21: Buy milk bread\n"), std::string::npos) << app.out;
  // The names are those that the flow's takeScreenshot steps must use. A renamed step fails here.
  for (const char* name : {"notes.png", "note.png", "typing.png", "added.png"})
    EXPECT_TRUE(fs::exists(shots / name)) << name;
}

// The screen as a picture: with a flow its takeScreenshot steps, without one exit.png as the
// script ends the run. The root node fills the safe area (47 points at the top, 34 at the
// bottom of the default profile), drawn at the profile's scale.
TEST_F(SimulatorTest, ScreenshotsShowTheScreenAtDeviceResolution) {
  // Done before this process itself uses UIImage, as in the other tests here that decode a
  // picture.
  RunLoop::adoptCurrentThreadAsMain();
  const auto shots = top_ / "shots";
  // The script ends with 3 and not 0, so the check of the status shows that its own code comes
  // through after the picture is taken.
  const auto app = testing::runApp(R"JS(
host.registerApplication("main", async () => {
  await host.ui.render({ type: "stack", background: "#FF0000", children: [] });
  host.exit(3);
});
)JS",
                                   {"--screenshots", shots.string()});
  EXPECT_EQ(app.status, 3) << app.err;
  const auto bytes = testing::readFile(shots / "exit.png");
  // The span only looks into bytes, which therefore has to stay alive for this call. The cast is
  // needed because readFile hands back characters and the decoder takes unsigned bytes.
  const auto image = UIImage::imageWithData(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(image);
  const auto pixels = image->CGImage();
  // At 3 pixels a point this is a screen of 390 by 844 points: 390 x 3 = 1170 and 844 x 3 = 2532.
  ASSERT_EQ(pixels->width(), 1170u);
  ASSERT_EQ(pixels->height(), 2532u);
  // The points lie close to both edges of the safe area. Its top is at 47, so 46 is still white
  // and 48 is red; its bottom is at 844 - 34 = 810, so 809 is red and 811 white. The point at x =
  // 1 shows that the root reaches the left side.
  const struct {
    std::size_t x, y;  // in points
    bool red;
  } points[] = {
      {195, 46, false}, {195, 48, true}, {1, 400, true}, {195, 809, true}, {195, 811, false}};
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    // A point covers 3 by 3 pixels, and the 1 added picks the middle one, away from any blending
    // at an edge.
    const auto rgba = pixels->pixelAt(p.x * 3 + 1, p.y * 3 + 1);
    if (p.red)
      EXPECT_EQ(rgba, (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    else
      EXPECT_EQ(rgba, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  }
}

// A camera's picture stored turned, with Exif saying which way is up, is drawn upright: stored
// 40 x 20 with red on the left and blue on the right, orientation 6 shows it 20 x 40, red above.
TEST_F(SimulatorTest, AnImageIsDrawnUprightFromItsExifOrientation) {
  RunLoop::adoptCurrentThreadAsMain();
  const auto container = top_ / "container";
  fs::create_directories(container / "Documents");
  const auto photo = container / "Documents/turned.jpg";
  // Makes the 40 x 20 picture from a function that gives the colour for each position. The 6 at
  // the end is the orientation stored with it; the pixels themselves are not turned.
  testing::writeImage(
      photo, testing::ImageFormat::jpeg, 40, 20,
      [](int x, int) {
        return x < 20 ? testing::Rgba{255, 0, 0} : testing::Rgba{0, 0, 255};
      },
      6);
  const auto shots = top_ / "shots";
  // The node is given exactly the upright size, 20 x 40. If the orientation were ignored, stretch
  // would squeeze the stored picture into that shape with red still on the left.
  const auto app = testing::runApp(R"JS(
host.registerApplication("main", async () => {
  await host.ui.render({ type: "image", uri: "file://)JS" +
                                       photo.string() + R"JS(",
                         width: 20, height: 40, resizeMode: "stretch" });
  host.exit(0);
});
)JS",
                                   {"--screenshots", shots.string()}, container.string());
  ASSERT_EQ(app.status, 0) << app.err;
  const auto bytes = testing::readFile(shots / "exit.png");
  const auto image = UIImage::imageWithData(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(image);
  const auto pixels = image->CGImage();
  // The upper half covers 47 to 67 and the lower 67 to 87, so 52 is inside the red and 82 inside
  // the blue. Both columns are tried at each height: in a picture left unturned, x = 5 would be
  // red and x = 15 blue at both heights.
  const struct {
    std::size_t x, y;  // in points, the image's top left at (0, 47)
    bool red;
  } points[] = {{5, 52, true}, {15, 52, true}, {5, 82, false}, {15, 82, false}};
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    const auto rgba = pixels->pixelAt(p.x * 3 + 1, p.y * 3 + 1);
    // JPEG does not keep colours exactly, so red and blue are recognised by ranges. Together the
    // two checks want each point to be clearly one colour and clearly not the other.
    EXPECT_EQ(rgba[0] > 200 && rgba[2] < 60, p.red);
    EXPECT_EQ(rgba[2] > 200 && rgba[0] < 60, !p.red);
  }
}

// A network picture comes after the render: the node holds its size and background until then;
// one that is not a picture, or larger than a picked photo may be, prints one line and keeps its
// placeholder.
TEST_F(SimulatorTest, NetworkPicturesArriveAfterTheRenderOrKeepTheirPlaceholder) {
  RunLoop::adoptCurrentThreadAsMain();
  testing::LoopbackHttpServer server;
  const auto red = testing::makeTemporaryFolder() + "/red.png";
  // A small square in one colour, which any stretching leaves as it is, so the size of the node
  // does not affect the colour checked later.
  testing::writeImage(red, testing::ImageFormat::png, 4, 4, [](int, int) {
    return testing::Rgba{255, 0, 0};
  });
  server.addPage("/red.png", testing::readFile(red));
  const auto huge = testing::makeTemporaryFolder() + "/huge.png";
  // 8000 a side is under the limit of 32,768, but 8000 x 8000 makes 64,000,000 pixels, over the
  // 40,000,000 allowed. It is the total that refuses this picture.
  testing::writeSolidImage(huge, testing::ImageFormat::png, 8000, 8000, {0, 0, 255});
  server.addPage("/huge.png", testing::readFile(huge));
  const auto shots = top_ / "shots";
  // The screenshot is taken in the middle of the flow and named net, so it is net.png and not
  // exit.png that is read below.
  std::ofstream(folder_ / "net.yaml")
      << "steps: [{assertVisible: Red}, {takeScreenshot: net}, exit]\n";
  // The four nodes share one size and a green background, and differ by path and label. Their
  // order matters twice: the error lines name them as tree.children[0] to [3], and the picture is
  // checked row by row from the top.
  const auto app =
      testing::runApp(R"JS(
host.registerApplication("main", async () => {
  const image = (path, label) => ({ type: "image", uri: ")JS" +
                          server.url("") + R"JS(" + path,
                                    width: 30, height: 30, background: "#00FF00", label,
                                    resizeMode: "stretch" });
  await host.ui.render({ type: "stack", children: [
    image("/red.png", "Red"), image("/hello", "Text"), image("/huge.png", "Huge"),
    image("/missing", "Missing")] });
});
)JS",
                      {"--flow", (folder_ / "net.yaml").string(), "--screenshots", shots.string()});
  // Pictures that fail to load are no failure of the flow. The status stays 0 and the reasons are
  // just printed.
  ASSERT_EQ(app.status, 0) << app.err;
  // The messages are searched for one by one, since nothing here fixes the order in which the
  // answers come in.
  EXPECT_NE(app.err.find("Orvanta: host.ui: the picture of tree.children[1] did not load: the "
                         "response is no PNG or JPEG picture\n"),
            std::string::npos)
      << app.err;
  EXPECT_NE(app.err.find("Orvanta: host.ui: the picture of tree.children[2] did not load: the "
                         "picture is larger than 32,768 pixels a side or 40,000,000 in all\n"),
            std::string::npos)
      << app.err;
  EXPECT_NE(app.err.find("Orvanta: host.ui: the picture of tree.children[3] did not load: the "
                         "server answered with status 404\n"),
            std::string::npos)
      << app.err;
  const auto bytes = testing::readFile(shots / "net.png");
  const auto image = UIImage::imageWithData(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(image);
  // Each node 30 points tall from the safe area's top at 47: red arrived, the rest green.
  const auto at = [&](std::size_t y) { return image->CGImage()->pixelAt(15 * 3, y * 3); };
  // The middle of the first node, 62 points down.
  EXPECT_EQ(at(47 + 15), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  // The middles of the other nodes are at 92, 122 and 152 points. Green there means that the
  // background is still drawn where no picture came.
  for (std::size_t row = 1; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(at(47 + 30 * row + 15), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  }
}

// The drawing and text libraries load with the first draw; where they cannot be loaded, the run
// still goes to its end: text measures as nothing, said once, and the screenshot fails with a
// line naming the library instead of ending the process.
TEST_F(SimulatorTest, WithoutItsDrawingLibrariesTheRunEndsWithAClearLine) {
  // Used as a library folder that is looked in ahead of the system's own.
  const auto broken = top_ / "broken-libraries";
  fs::create_directories(broken);
  // Files with the right names and the wrong contents, so that the loader finds them but cannot
  // load them. The libraries installed on the machine stay as they are.
  for (const char* name : {"libcairo.so.2", "libpangocairo-1.0.so.0"})
    std::ofstream(broken / name) << "not a library";
  const auto shots = top_ / "shots";
  // Set in this process because the launched app inherits its environment from here.
  setenv("LD_LIBRARY_PATH", broken.c_str(), 1);
  // Two texts are on the screen so that there is more than one occasion to report the library,
  // although one line is allowed.
  const auto app = testing::runApp(R"JS(
host.registerApplication("main", async () => {
  await host.ui.render({ type: "stack", children: [{ type: "text", text: "Hello" },
                                                   { type: "text", text: "again" }] });
  host.exit(3);
});
)JS",
                                   {"--screenshots", shots.string()});
  // Taken back before the first check, so that programs started by later tests do not inherit the
  // broken folder.
  unsetenv("LD_LIBRARY_PATH");
  // The script's own code stands, even though the picture asked for could not be made.
  EXPECT_EQ(app.status, 3) << app.err;
  std::istringstream lines(app.err);
  // rfind with position 0 asks whether a line begins with the text. The line about the screenshot
  // has another beginning and is not counted, so this is 1 for two texts that could not be
  // measured.
  int reported = 0;
  for (std::string line; std::getline(lines, line);)
    reported += line.rfind("Orvanta: libcairo.so.2 cannot be loaded: ", 0) == 0;
  EXPECT_EQ(reported, 1) << app.err;
  EXPECT_NE(app.err.find("Orvanta: screenshot: libcairo.so.2 cannot be loaded: "),
            std::string::npos)
      << app.err;
  // A screenshot that failed leaves no file behind, not even an empty one.
  EXPECT_FALSE(fs::exists(shots / "exit.png"));
}

// The example app's own flow in the real shell: it taps, pinches, pans, picks, cancels and takes
// a screenshot of every screen, and leaves a report with a passing case per step.
TEST_F(SimulatorTest, TheExampleFlowTapsPansPinchesAndTakesScreenshots) {
  RunLoop::adoptCurrentThreadAsMain();
  // Holds both the pictures and the report of this one run.
  const auto shots = top_ / "out";
  const auto app =
      testing::runPackage({"--flow", testing::examplesPath() + "/flows/main.yaml", "--screenshots",
                           shots.string(), "--report", (shots / "report.xml").string()});
  // Everything after this reads what the run left behind, so there is no use in going on if it
  // failed.
  ASSERT_EQ(app.status, 0) << app.err;
  EXPECT_NE(app.out.find("shared welcome.txt"), std::string::npos) << app.out;
  const std::string report = testing::readFile(shots / "report.xml");
  // Adding a step to the example flow, or taking one out, changes the 15 here.
  EXPECT_NE(report.find("tests=\"15\" failures=\"0\" errors=\"0\" skipped=\"0\""),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("<testcase name=\"pinch: {on: Picture, scale: 2.5}\""), std::string::npos);

  // Gives the decoded picture, or null when the file does not decode, and leaves it to the caller
  // to check.
  auto load = [&](const char* name) {
    const auto bytes = testing::readFile(shots / name);
    auto image = UIImage::imageWithData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return image ? image->CGImage() : nullptr;
  };
  // home.png and zoomed.png are among these, so the assertion in this loop has already ruled out a
  // null picture when their pixels are read further down.
  for (const char* name :
       {"home.png", "zoomed.png", "picker.png", "share-sheet.png", "shared.png"}) {
    SCOPED_TRACE(name);
    const auto image = load(name);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 1170u);
    EXPECT_EQ(image->height(), 2532u);
  }
  // The sun of the picture sits at (266, 288) points at first; zoomed in and dragged, the sky
  // is there instead.
  const auto yellow = [](std::array<std::uint8_t, 4> p) {
    // Yellow is much red and green with little blue. The ranges leave room for shading and for the
    // scaling of the picture.
    return p[0] > 200 && p[1] > 150 && p[2] < 120;
  };
  // The point (266, 288) is pixel (798, 864) at 3 pixels a point. Both pictures are read at the
  // same place, so a pinch and a pan that had moved nothing would leave it yellow and fail the
  // second check.
  EXPECT_TRUE(yellow(load("home.png")->pixelAt(266 * 3, 288 * 3)));
  EXPECT_FALSE(yellow(load("zoomed.png")->pixelAt(266 * 3, 288 * 3)));
}

}  // namespace
}  // namespace orvanta
