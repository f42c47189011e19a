// The simulated user: what a flow file may say, the report it leaves, and how a flow ends the run
// of the real shell.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreGraphics/CGImage.h"
#include "Dispatch/Dispatch.h"
#include "RunApp.h"
#include "TestText.h"
#include "UIKit/UIImage.h"
#include "simulator/Flow.h"
#include "simulator/FlowReport.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using Kind = FlowStep::Kind;

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::canonical(testing::makeTemporaryFolder());
    folder_ = top_ / "flows";
    fs::create_directories(folder_ / "fixtures");
    std::ofstream(folder_ / "fixtures/a.pdf") << "a";
    std::ofstream(folder_ / "fixtures/b.pdf") << "b";
    std::ofstream(top_ / "outside.pdf") << "outside";
    fs::create_symlink(top_ / "outside.pdf", folder_ / "fixtures/link.pdf");
  }
  void TearDown() override { fs::remove_all(top_); }

  fs::path top_, folder_;
};

TEST_F(SimulatorTest, FlowReadsEachKindOfStep) {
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
  ASSERT_EQ(flow.steps.size(), 14u);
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
    EXPECT_EQ(flow.steps[i].number, i + 1);
    EXPECT_EQ(flow.steps[i].kind, expected[i].kind);
    EXPECT_EQ(flow.steps[i].text, expected[i].text);
    EXPECT_EQ(flow.steps[i].target, expected[i].target);
  }
  EXPECT_EQ(flow.steps[1].index, 1u);
  EXPECT_EQ(flow.steps[2].translation, (CGPoint{40, -120.5}));
  EXPECT_EQ(flow.steps[3].scale, 2);
  EXPECT_EQ(flow.steps[3].location, (CGPoint{10, 20}));
  EXPECT_FALSE(flow.steps[4].location);
  EXPECT_EQ(flow.steps[6].files, std::vector<fs::path>{folder_ / "fixtures/a.pdf"});
  EXPECT_EQ(flow.steps[7].files,
            (std::vector<fs::path>{folder_ / "fixtures/a.pdf", folder_ / "fixtures/b.pdf"}));
  EXPECT_EQ(flow.steps[9].timeout, std::chrono::milliseconds(12500));
  EXPECT_EQ(flow.steps[0].timeout, FlowStep::defaultTimeout);
  // The carrier map is kept as it is, for whoever plays the carrier.
  ASSERT_TRUE(flow.carrier.IsMap());
  EXPECT_EQ(flow.carrier["number"].as<std::string>(), "13800000000");

  // JSON is YAML too; a flow without a carrier has a null one.
  const auto json =
      Flow::parse(R"({"steps": [{"tapOn": "Go"}, "swipeDown", {"exit": null}]})", folder_);
  ASSERT_EQ(json.steps.size(), 3u);
  EXPECT_EQ(json.steps[0].text, "tapOn: Go");
  EXPECT_EQ(json.steps[2].kind, Kind::exit);
  EXPECT_TRUE(json.carrier.IsNull());
}

TEST_F(SimulatorTest, FlowRefusesWhatIsNotAFlowInOneLine) {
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
      {"steps: [tap]", "flow: step 1 is not a step: \"tap\""},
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
      {"steps: [{waitFor: 'A::B'}]", "flow: step 1 (waitFor) needs a view controller's class name"},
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
    EXPECT_NE(std::string(e.what()).find("flow: not valid YAML"), std::string::npos) << e.what();
  }
}

TEST_F(SimulatorTest, ReportHasACaseForEveryStep) {
  Flow flow = Flow::parse("steps: [{tapOn: \"<Go & \\\"see\\\">\"}, cancel, exit]", folder_);
  flow.name = "main";
  const std::string xml = flowReportXML(
      flow,
      {{FlowStepOutcome::Status::passed, 0.25, ""},
       {FlowStepOutcome::Status::failed, 5, "no picker or share sheet was up to cancel after 5 s"},
       {FlowStepOutcome::Status::skipped, 0, "the run ended before this step"}},
      5.5);
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuites name=\"main\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\" "
            "time=\"5.500\">\n"
            "  <testsuite name=\"main\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\" "
            "time=\"5.500\">\n"
            "    <testcase name=\"tapOn: &lt;Go &amp; &quot;see&quot;&gt;\" classname=\"main\" "
            "time=\"0.250\"/>\n"
            "    <testcase name=\"cancel\" classname=\"main\" time=\"5.000\">\n"
            "      <failure message=\"no picker or share sheet was up to cancel after 5 s\" "
            "type=\"step 2\"/>\n"
            "    </testcase>\n"
            "    <testcase name=\"exit\" classname=\"main\" time=\"0.000\">\n"
            "      <skipped message=\"the run ended before this step\"/>\n"
            "    </testcase>\n"
            "  </testsuite>\n"
            "</testsuites>\n");
}

// One launch per row: how the run ends is what is being tested.
TEST_F(SimulatorTest, FlowEndsTheRun) {
  const std::string report = (top_ / "report.xml").string();
  const struct {
    const char* name;
    const char* flow;  // null: no --flow
    const char* script;
    int status;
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
       "after 0.2 s\n",
       "<failure message=\"no picker was up to pick from after 0.2 s\" type=\"step 2\"/>"},
      {"a run the script ends early fails the step it was on and still leaves its report",
       "steps: [cancel, {tapOn: Never}]",
       R"JS(
        await host.modules.DocumentPicker.getDocument();
        host.exit(0);)JS",
       1, "Orvanta: the run ended during flow step 2 \"tapOn: Never\"\n",
       "<failure message=\"the run ended before this step was done\" type=\"step 2\"/>"},
      {"a pan on a view that is not a scroll view fails at once",
       "steps: [{pan: {on: Plain, dx: 5}}]", "await host.ui.render({type: 'text', text: 'Plain'});",
       1,
       "Orvanta: flow step 1 \"pan: {on: Plain, dx: 5, dy: 0}\" failed: the view labelled "
       "\"Plain\" is not a scroll view\n",
       "<failure message=\"the view labelled &quot;Plain&quot; is not a scroll view\""},
      {"a swipe with no sheet up waits, then fails", "steps: [{swipeDown: ~, timeout: 0.1}]", "", 1,
       "Orvanta: flow step 1 \"swipeDown\" failed: no sheet was up to swipe down after 0.1 s\n",
       "tests=\"1\" failures=\"1\""},
      {"a malformed flow ends the run at launch", "steps: [{pinch: {on: P, scale: 0}}]",
       "host.exit(0);", 2,
       "Orvanta: flow: step 1 (pinch) needs a scale that is a positive, finite number\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto container = top_ / "container";
    fs::remove_all(container);
    fs::remove(report);
    fs::create_directories(container / "Documents");
    std::ofstream(container / "Documents/a.txt") << "a";
    std::vector<std::string> arguments;
    if (c.flow) {
      std::ofstream(folder_ / "flow.yaml") << c.flow;
      arguments = {"--flow", (folder_ / "flow.yaml").string(), "--report", report};
    }
    const auto app = testing::runApp(
        "const docs = " + ("\"" + (container / "Documents").string() + "\"") +
            ";\nhost.registerApplication(\"main\", async () => {" + c.script + "\n});",
        arguments, container.string());
    EXPECT_EQ(app.status, c.status) << app.err;
    EXPECT_EQ(app.err, c.err);
    if (c.reported)
      EXPECT_NE(testing::readFile(report).find(c.reported), std::string::npos)
          << testing::readFile(report);
    else
      EXPECT_FALSE(fs::exists(report));
  }
}

TEST_F(SimulatorTest, OutputsThatCannotBeWrittenEndTheRunBeforeLaunch) {
  fs::create_directories(top_ / "locked");
  ::chmod((top_ / "locked").c_str(), 0500);
  std::ofstream(top_ / "file") << "x";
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
    EXPECT_EQ(app.out, "");
  }
  // Root writes anywhere; the locked folder only tells for other users.
  if (::geteuid() != 0) {
    const auto app =
        testing::runApp("host.exit(0);", {"--screenshots", (top_ / "locked").string()});
    EXPECT_EQ(app.status, 2);
  }
  ::chmod((top_ / "locked").c_str(), 0700);
}

// The script's screen: trees that are not valid are refused with the node named and leave the
// screen as it was; buttons run their handlers on the JS thread; flows find all of it.
TEST_F(SimulatorTest, ScriptScreenShowsOnlyValidTrees) {
  const auto container = top_ / "container";
  fs::create_directories(container / "Documents");
  const std::string png =
      "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAD0lEQVR42mNgaPgPQhAKACX2Bf0ZCSOMAAAAAElFTkSu"
      "QmCC";
  std::ofstream(top_ / "outside.png") << "not read";
  std::ofstream(container / "Documents/p.png") << "not a picture";
  std::ofstream(folder_ / "ui.yaml")
      << "steps: [{assertVisible: Good}, {assertVisible: Picture}, {assertNotVisible: Bad},\n"
         "  {tapOn: Press me}, {assertVisible: Pressed}, exit]\n";
  const auto app =
      testing::runApp("const PNG = 'data:image/png;base64," + png + "';\n" + "const DOCS = '" +
                          (container / "Documents").string() + "';\n" + "const OUTSIDE = '" +
                          top_.string() + "/outside.png';\n" + R"JS(
host.registerApplication("main", async () => {
  const cycle = { type: "stack", children: [] };
  cycle.children.push({ type: "stack", children: [cycle] });
  const wide = { type: "stack", children: [] };
  for (let i = 0; i < 10001; i++) wide.children.push({ type: "text", text: "Bad" });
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
  await host.ui.render({ type: "stack", children: [
      { type: "text", text: "Good" }, { type: "image", uri: PNG, label: "Picture" },
      { type: "button", title: "Press me", onPress: () => {
          host.ui.render({ type: "text", text: "Pressed" });
        } }] });
});
)JS",
                      {"--flow", (folder_ / "ui.yaml").string()}, container.string());
  EXPECT_EQ(app.status, 0) << app.err;
  EXPECT_EQ(app.err, "");
  const std::string invalid = ": ERR_UI_INVALID_TREE: host.ui.render: tree";
  EXPECT_EQ(
      app.out,
      "an unknown type" + invalid +
          ".children[1] has an unknown type; a node is a stack, text, image or button\n"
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
          ".children[1] padding must be a number from 0 to 10000\n"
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
          invalid + " is not a node object\n");
}

// The screen as a picture: with a flow its takeScreenshot steps, without one exit.png as the
// script ends the run. The root node fills the safe area (47 points at the top, 34 at the
// bottom of the default profile), drawn at the profile's scale.
TEST_F(SimulatorTest, ScreenshotsShowTheScreenAtDeviceResolution) {
  RunLoop::adoptCurrentThreadAsMain();
  const auto shots = top_ / "shots";
  const auto app = testing::runApp(R"JS(
host.registerApplication("main", async () => {
  await host.ui.render({ type: "stack", background: "#FF0000", children: [] });
  host.exit(3);
});
)JS",
                                   {"--screenshots", shots.string()});
  EXPECT_EQ(app.status, 3) << app.err;
  const auto bytes = testing::readFile(shots / "exit.png");
  const auto image = UIImage::imageWithData(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(image);
  const auto pixels = image->CGImage();
  ASSERT_EQ(pixels->width(), 1170u);
  ASSERT_EQ(pixels->height(), 2532u);
  const struct {
    std::size_t x, y;  // in points
    bool red;
  } points[] = {
      {195, 46, false}, {195, 48, true}, {1, 400, true}, {195, 809, true}, {195, 811, false}};
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    const auto rgba = pixels->pixelAt(p.x * 3 + 1, p.y * 3 + 1);
    if (p.red)
      EXPECT_EQ(rgba, (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    else
      EXPECT_EQ(rgba, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  }
}

// The drawing and text libraries load with the first draw; where they cannot be loaded, the run
// still goes to its end: text measures as nothing, said once, and the screenshot fails with a
// line naming the library instead of ending the process.
TEST_F(SimulatorTest, WithoutItsDrawingLibrariesTheRunEndsWithAClearLine) {
  const auto broken = top_ / "broken-libraries";
  fs::create_directories(broken);
  for (const char* name : {"libcairo.so.2", "libpangocairo-1.0.so.0"})
    std::ofstream(broken / name) << "not a library";
  const auto shots = top_ / "shots";
  setenv("LD_LIBRARY_PATH", broken.c_str(), 1);
  const auto app = testing::runApp(R"JS(
host.registerApplication("main", async () => {
  await host.ui.render({ type: "stack", children: [{ type: "text", text: "Hello" },
                                                   { type: "text", text: "again" }] });
  host.exit(3);
});
)JS",
                                   {"--screenshots", shots.string()});
  unsetenv("LD_LIBRARY_PATH");
  EXPECT_EQ(app.status, 3) << app.err;
  std::istringstream lines(app.err);
  int reported = 0;
  for (std::string line; std::getline(lines, line);)
    reported += line.rfind("Orvanta: libcairo.so.2 cannot be loaded: ", 0) == 0;
  EXPECT_EQ(reported, 1) << app.err;
  EXPECT_NE(app.err.find("Orvanta: screenshot: libcairo.so.2 cannot be loaded: "),
            std::string::npos)
      << app.err;
  EXPECT_FALSE(fs::exists(shots / "exit.png"));
}

// The example app's own flow in the real shell: it taps, pinches, pans, picks, cancels and takes
// a screenshot of every screen, and leaves a report with a passing case per step.
TEST_F(SimulatorTest, TheExampleFlowTapsPansPinchesAndTakesScreenshots) {
  RunLoop::adoptCurrentThreadAsMain();
  const auto shots = top_ / "out";
  const auto app =
      testing::runPackage({"--flow", testing::examplesPath() + "/flows/main.yaml", "--screenshots",
                           shots.string(), "--report", (shots / "report.xml").string()});
  ASSERT_EQ(app.status, 0) << app.err;
  EXPECT_NE(app.out.find("shared welcome.txt"), std::string::npos) << app.out;
  const std::string report = testing::readFile(shots / "report.xml");
  EXPECT_NE(report.find("tests=\"15\" failures=\"0\" errors=\"0\" skipped=\"0\""),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("<testcase name=\"pinch: {on: Picture, scale: 2.5}\""), std::string::npos);

  auto load = [&](const char* name) {
    const auto bytes = testing::readFile(shots / name);
    auto image = UIImage::imageWithData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return image ? image->CGImage() : nullptr;
  };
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
    return p[0] > 200 && p[1] > 150 && p[2] < 120;
  };
  EXPECT_TRUE(yellow(load("home.png")->pixelAt(266 * 3, 288 * 3)));
  EXPECT_FALSE(yellow(load("zoomed.png")->pixelAt(266 * 3, 288 * 3)));
}

}  // namespace
}  // namespace orvanta
