// The simulated user: what a flow file may say, and how a flow ends the run of the real shell.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RunApp.h"
#include "simulator/Flow.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::canonical(testing::makeTemporaryFolder());
    folder_ = top_ / "flows";
    fs::create_directories(folder_ / "fixtures");
    std::ofstream(folder_ / "fixtures/a.pdf") << "a";
    std::ofstream(top_ / "outside.pdf") << "outside";
    fs::create_symlink(top_ / "outside.pdf", folder_ / "fixtures/link.pdf");
  }
  void TearDown() override { fs::remove_all(top_); }

  fs::path top_, folder_;
};

TEST_F(SimulatorTest, FlowReadsEachKindOfStep) {
  const auto flow = Flow::parse(R"({"steps": [
      {"screen": "documentPicker", "pick": "fixtures/a.pdf"},
      {"screen": "documentPicker", "action": "cancel"},
      {"screen": "shareSheet", "action": "dismiss"},
      {"action": "exit"}]})",
                                folder_);
  ASSERT_EQ(flow.steps.size(), 4u);
  EXPECT_EQ(flow.steps[0].action, FlowStep::Action::pick);
  EXPECT_EQ(flow.steps[0].pick, folder_ / "fixtures/a.pdf");
  EXPECT_EQ(flow.steps[1].action, FlowStep::Action::cancel);
  EXPECT_EQ(flow.steps[2].screen, FlowStep::Screen::shareSheet);
  EXPECT_EQ(flow.steps[3].action, FlowStep::Action::exit);
  EXPECT_EQ(flow.steps[3].number, 4u);
}

TEST_F(SimulatorTest, FlowRefusesWhatIsNotAFlowInOneLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"{\"steps\": ?}", "flow: not valid JSON at byte 11"},
      {"[]", "flow: needs an object with a \"steps\" array"},
      {R"({"steps": [], "extra": 1})", "flow: has a key other than \"steps\""},
      {R"({"steps": [1]})", "flow: step 1 is not an object"},
      {R"({"steps": [{"screen": "camera", "action": "cancel"}]})",
       "flow: step 1 names a screen the simulated user does not know"},
      {R"({"steps": [{"screen": "documentPicker"}]})",
       "flow: step 1 needs either \"pick\" or \"action\": \"cancel\" for a documentPicker"},
      {R"({"steps": [{"screen": "documentPicker", "pick": "fixtures/a.pdf", "action": "cancel"}]})",
       "flow: step 1 needs either \"pick\" or \"action\": \"cancel\" for a documentPicker"},
      {R"({"steps": [{"screen": "documentPicker", "action": "dismiss"}]})",
       "flow: step 1 has an action a documentPicker does not take; use \"cancel\""},
      {R"({"steps": [{"screen": "shareSheet", "action": "cancel"}]})",
       "flow: step 1 needs \"action\": \"dismiss\" for a shareSheet"},
      {R"({"steps": [{"screen": "shareSheet", "action": "dismiss", "tap": "x"}]})",
       "flow: step 1 has a key other than screen and action"},
      {R"({"steps": [{"screen": 3, "action": "dismiss"}]})",
       "flow: step 1 needs a string for \"screen\""},
      {R"({"steps": [{"action": "exit"}, {"screen": "shareSheet", "action": "dismiss"}]})",
       "flow: step 1 is an exit, which may only be the last step"},
      {R"({"steps": [{"action": "wait"}]})",
       "flow: step 1 needs a \"screen\", or is {\"action\": \"exit\"}"},
      // Picks stay inside the flow's folder, by name and by link.
      {R"({"steps": [{"screen": "documentPicker", "pick": "../outside.pdf"}]})",
       "flow: step 1 picks a file outside the flow's folder"},
      {R"({"steps": [{"screen": "documentPicker", "pick": "fixtures/../../outside.pdf"}]})",
       "flow: step 1 picks a file outside the flow's folder"},
      {R"({"steps": [{"screen": "documentPicker", "pick": "fixtures/link.pdf"}]})",
       "flow: step 1 picks a file outside the flow's folder"},
      {R"({"steps": [{"screen": "documentPicker", "pick": "/etc/hostname"}]})",
       "flow: step 1 needs a pick path relative to the flow's folder"},
      {R"({"steps": [{"screen": "documentPicker", "pick": "fixtures"}]})",
       "flow: step 1 picks something that is not a file"},
      {R"({"steps": [{"screen": "documentPicker", "pick": "fixtures/none.pdf"}]})",
       "flow: step 1 picks something that is not a file"},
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
}

// One launch per row: how the run ends is what is being tested.
TEST_F(SimulatorTest, FlowEndsTheRun) {
  const struct {
    const char* name;
    const char* flow;  // null: no --flow
    const char* script;
    int status;
    const char* err;  // the whole of standard error
  } cases[] = {
      {"without a flow, pickers are cancelled and sheets dismissed", nullptr, R"JS(
        const r = await host.modules.DocumentPicker.getDocument();
        const s = await host.modules.Sharing.share("file://" + docs + "/a.txt");
        host.exit(r.canceled === true && s === null ? 0 : 1);)JS",
       0, ""},
      {"an exit step ends the run once the screens are gone, whatever the script does next",
       R"({"steps": [{"screen": "documentPicker", "action": "cancel"}, {"action": "exit"}]})",
       R"JS(
        await host.modules.DocumentPicker.getDocument();
        setInterval(() => {}, 1000);)JS",
       0, ""},
      {"a screen the step did not expect fails the check",
       R"({"steps": [{"screen": "documentPicker", "action": "cancel"},
                     {"screen": "documentPicker", "action": "cancel"}]})",
       R"JS(
        await host.modules.DocumentPicker.getDocument();
        await host.modules.Sharing.share("file://" + docs + "/a.txt");
        host.exit(0);)JS",
       1, "Orvanta: flow step 2 expected a documentPicker, but a shareSheet appeared\n"},
      {"a malformed flow ends the run at launch", R"({"steps": [{"screen": "documentPicker"}]})",
       "host.exit(0);", 2,
       "Orvanta: flow: step 1 needs either \"pick\" or \"action\": \"cancel\" for a "
       "documentPicker\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto container = top_ / "container";
    fs::remove_all(container);
    fs::create_directories(container / "Documents");
    std::ofstream(container / "Documents/a.txt") << "a";
    std::vector<std::string> arguments;
    if (c.flow) {
      std::ofstream(folder_ / "flow.json") << c.flow;
      arguments = {"--flow", (folder_ / "flow.json").string()};
    }
    const auto app = testing::runApp(
        "const docs = " + ("\"" + (container / "Documents").string() + "\"") +
            ";\nhost.registerApplication(\"main\", async () => {" + c.script + "\n});",
        arguments, container.string());
    EXPECT_EQ(app.status, c.status) << app.err;
    EXPECT_EQ(app.err, c.err);
  }
}

TEST_F(SimulatorTest, ScreenshotsAreRefusedUntilViewsAreDrawn) {
  const auto app = testing::runApp("host.registerApplication('main', () => host.exit(0));",
                                   {"--screenshots", folder_.string()});
  EXPECT_EQ(app.status, 2);
  EXPECT_EQ(app.err, "Orvanta: --screenshots is not available in this build\n");
}

}  // namespace
}  // namespace orvanta
