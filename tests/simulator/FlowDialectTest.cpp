// Flows in the common dialect: what reads and what is refused before launch, and how its
// selectors, runFlow and repeat behave in a real run of the shell.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RunApp.h"
#include "simulator/Flow.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using Kind = FlowStep::Kind;

// Gives a test its own folder with the files that runFlow commands name. Flow files are written
// here and then loaded by path, because runFlow looks its files up relative to the flow.
class FlowDialectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The canonical path has no links left in it, so a path built from folder_ can be compared as
    // text with the one the loader prints for a file it did not find.
    folder_ = fs::canonical(testing::makeTemporaryFolder());
    fs::create_directories(folder_ / "common");
    std::ofstream(folder_ / "common/home.yaml") << "appId: x\n---\n- assertVisible: Home\n";
    // Holds a bare list, with no config and no --- line, which is accepted for a file that another
    // flow runs.
    std::ofstream(folder_ / "common/bare.yaml") << "- tapOn: Go\n";
    // These two run each other. A flow that starts loop-a.yaml reaches loop-b.yaml, whose first
    // command asks for loop-a.yaml again, and the refusal is reported there, with loop-b.yaml
    // named ahead of the command number.
    std::ofstream(folder_ / "loop-a.yaml") << "appId: x\n---\n- runFlow: loop-b.yaml\n";
    std::ofstream(folder_ / "loop-b.yaml") << "appId: x\n---\n- runFlow: loop-a.yaml\n";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Overwrites the same flow.yaml on a further call, so a test can read several flows in turn. The
  // name matters to the row below in which a flow runs flow.yaml, that is, itself.
  Flow read(const std::string& text, const Flow::Environment& environment = {}) {
    const fs::path file = folder_ / "flow.yaml";
    // The temporary stream closes at the end of this statement, so the text is on disk before load
    // opens the file.
    std::ofstream(file) << text;
    return Flow::load(file, environment);
  }

  fs::path folder_;
};

TEST_F(FlowDialectTest, CommandsReadAsSteps) {
  // USER is given twice, as ada in the config and as grace from outside, so the steps that use it
  // show which one counts.
  const auto flow = read(R"(appId: net.orvanta.app
name: Sign in
tags: [smoke]
env: {USER: ada}
---
- launchApp: {clearState: true, arguments: {mode: demo}}
- tapOn: {text: "Sign.*", index: 1}
- doubleTapOn: {id: avatar}
- longPressOn: {point: "50%,80%"}
- assertVisible: {text: "Welcome ${USER}", enabled: true}
- extendedWaitUntil: {notVisible: Loading, timeout: 2500}
- inputText: ${USER}
- eraseText: 3
- swipe: {direction: UP}
- swipe: {start: "10,20", end: "10,300"}
- scrollUntilVisible: {element: {text: Bottom}, direction: UP, timeout: 1000}
- runFlow: common/home.yaml
- runFlow: {file: common/bare.yaml, when: {visible: Go}}
- repeat: {while: {notVisible: Done}, commands: [{tapOn: Next}]}
- repeat: {times: 3, commands: [back]}
- openLink: orvanta://profile
- pressKey: Enter
- copyTextFrom: {id: code}
- pasteText
- takeScreenshot: end
- stopApp
)",
                         {{"USER", "grace"}});
  EXPECT_EQ(flow.name, "Sign in");
  EXPECT_EQ(flow.tags, std::vector<std::string>{"smoke"});
  // The options of launchApp are read onto the flow itself, where they are known before the app is
  // launched.
  EXPECT_TRUE(flow.clearStateAtLaunch);
  EXPECT_EQ(flow.launchArguments.at("mode"), "demo");
  const auto& s = flow.steps;
  // launchApp keeps its place as step 0, so the 21 commands give s[0] to s[20] and the first tapOn
  // is s[1]. Commands inside runFlow and repeat are held by their own step and do not add to this
  // count.
  ASSERT_EQ(s.size(), 21u);
  EXPECT_EQ(s[1].kind, Kind::tapOn);
  EXPECT_EQ(s[1].selector.text, "Sign.*");
  EXPECT_EQ(s[1].selector.index, 1u);
  EXPECT_EQ(s[2].gesture, FlowStep::Gesture::doubleTap);
  EXPECT_EQ(s[2].selector.id, "avatar");
  // The point is optional and is dereferenced next, so the test has to stop here if it is absent.
  ASSERT_TRUE(s[3].selector.point);
  EXPECT_TRUE(s[3].selector.point->percent);
  EXPECT_EQ(s[3].selector.point->y, 80);
  // -e wins over the flow's env.
  EXPECT_EQ(s[4].selector.text, "Welcome grace");
  EXPECT_EQ(s[4].selector.enabled, true);
  // extendedWaitUntil has no kind of its own: with notVisible it becomes assertNotVisible carrying
  // the given timeout. In this dialect 2500 means milliseconds.
  EXPECT_EQ(s[5].kind, Kind::assertNotVisible);
  EXPECT_EQ(s[5].timeout, std::chrono::milliseconds(2500));
  EXPECT_EQ(s[6].target, "grace");
  EXPECT_EQ(s[7].count, 3u);
  EXPECT_EQ(s[8].direction, "up");
  EXPECT_EQ(s[9].swipeTo->y, 300);
  EXPECT_TRUE(s[10].upward);
  // A runFlow file is read while the flow loads, and its commands hang below the step. That is how
  // mistakes in a nested file can be refused before launch.
  ASSERT_TRUE(s[11].commands);
  EXPECT_EQ(s[11].commands->at(0).kind, Kind::assertVisible);
  EXPECT_EQ(s[12].commands->at(0).target, "Go");
  EXPECT_TRUE(s[12].condition && s[12].conditionVisible);
  // while: {notVisible: Done} keeps the loop going as long as Done is absent, hence the false
  // here. With no times given there is no count either, so the condition alone bounds it.
  EXPECT_FALSE(s[13].conditionVisible);
  EXPECT_FALSE(s[13].count);
  EXPECT_EQ(s[14].count, 3u);
  EXPECT_EQ(s[15].target, "orvanta://profile");
  EXPECT_EQ(s[20].kind, Kind::stopApp);
  // The text that messages and reports show is written anew from what was read, so the quotes
  // around Sign.* are gone.
  EXPECT_EQ(s[1].text, "tapOn: {text: Sign.*, index: 1}");
}

TEST_F(FlowDialectTest, WhatIsRefusedBeforeLaunch) {
  // A row holds a whole flow and the exact message it must give. Command numbers start at 1 and
  // count from the list after the --- line, so launchApp after back is command 2.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"appId: x\n---\n- assertTrue: ${a}\n",
       "flow: command 1 (assertTrue) is not supported: the shell evaluates no scripts in flows"},
      {"appId: x\n---\n- travel: home\n",
       "flow: command 1 (travel) is not a command the shell carries out"},
      {"appId: x\n---\n- tapOnn: Go\n",
       "flow: command 1 (tapOnn) is not a command the shell carries out; did you mean tapOn?"},
      {"appId: x\n---\n- assertvisible: Go\n",
       "flow: command 1 (assertvisible) is not a command the shell carries out; did you mean "
       "assertVisible?"},
      {"appId: x\n---\n- tapOn\n", "flow: command 1 (tapOn) needs a value: write \"tapOn: ...\""},
      {"appId: x\n---\n- tapOn: ${WHO}\n",
       "flow: command 1 (tapOn) uses ${WHO}, which neither the flow's env nor -e WHO=VALUE gives"},
      {"appId: x\n---\n- tapOn: ${output.name}\n",
       "flow: command 1 (tapOn) uses \"${output.name}\", which is not a ${NAME}: the shell "
       "evaluates no scripts in flows"},
      {"appId: x\nenv: {A: [1]}\n---\n- back\n", "flow: config needs env \"A\" as a string"},
      {"appId: x\nonFlowStart: [back]\n---\n- back\n",
       "flow: config has \"onFlowStart\", which it does not take: it takes appId, name, tags, env "
       "and carrier"},
      // The --- forgotten, or the commands.
      {"appId: x\n- back\n",
       "flow: not valid YAML at line 2, column 1: end of map not found; a --- line goes between "
       "the config and the commands"},
      {"appId: x\nname: n\n",
       "flow: has its config but no commands; a --- line goes between the config and the commands"},
      {"appId: x\n---\n- runFlow: loop-a.yaml\n",
       "flow: loop-b.yaml command 1 (runFlow) runs \"loop-a.yaml\", which is already running: a "
       "flow cannot run itself"},
      {"appId: x\n---\n- runFlow: flow.yaml\n",
       "flow: command 1 (runFlow) runs \"flow.yaml\", which is already running: a flow cannot run "
       "itself"},
      {"appId: x\n---\n- runFlow: common\n",
       "flow: command 1 (runFlow) runs \"common\", which is not a flow file"},
      {"appId: x\n---\n- runFlow: {file: common/home.yaml, env: [A]}\n",
       "flow: command 1 (runFlow) needs its env as a map of names to strings"},
      {"appId: x\n---\n- back\n- launchApp\n",
       "flow: command 2 (launchApp) comes after other commands: the app launches once a flow, "
       "before its first command, so a relaunch is a flow of its own"},
      {"appId: x\n---\n- stopApp\n- back\n",
       "flow: command 1 (stopApp) is not the last command, which stopApp must be"},
      {"appId: x\n---\n- swipe: {direction: SIDEWAYS}\n",
       "flow: command 1 (swipe) needs a direction of UP, DOWN, LEFT or RIGHT"},
      {"appId: x\n---\n- tapOn: {point: \"50%,20\"}\n",
       "flow: command 1 (tapOn) needs the point with both parts in points or both in %"},
      {"appId: x\n---\n- repeat: {commands: [back]}\n",
       "flow: command 1 (repeat) needs times or while"},
      {"appId: x\n---\n- pressKey: Home\n",
       "flow: command 1 (pressKey) supports only the key Enter, which submits the focused field"},
      {"appId: x\n---\n- extendedWaitUntil: {visible: A, notVisible: B}\n",
       "flow: command 1 (extendedWaitUntil) needs one of visible and notVisible"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      read(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const Flow::Error& e) {
      // The whole message is compared, so a change of wording in the loader has to be made here
      // too.
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A missing file is named as the flow wrote it, and where it was looked for.
  try {
    read("appId: x\n---\n- runFlow: common/missing.yaml\n");
    ADD_FAILURE() << "accepted";
  } catch (const Flow::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "flow: command 1 (runFlow) runs \"common/missing.yaml\", which is "
              "not there (" +
                  (folder_ / "common/missing.yaml").string() + ")");
  }
}

// runFlow's env and the env of the file it runs reach its commands, -e still winning; a value is
// substituted once, however deep the command that uses it.
TEST_F(FlowDialectTest, RunFlowEnvironments) {
  // Sets WHO and WHAT itself but not WHERE, so its one command draws on three sources once it is
  // run from the flow below.
  std::ofstream(folder_ / "common/greet.yaml")
      << "appId: x\nenv: {WHO: file, WHAT: file}\n---\n- assertVisible: ${WHO} ${WHAT} ${WHERE}\n";
  const auto flow = read(R"(appId: x
env: {WHERE: outer, RAW: "${WHERE}"}
---
- runFlow: {file: common/greet.yaml, env: {WHO: runFlow}}
- runFlow: {commands: [{assertVisible: "${WHO}"}], env: {WHO: inline}}
- repeat: {times: 1, commands: [{runFlow: {commands: [{assertVisible: "${RAW}"}]}}]}
- assertVisible: ${WHAT}
)",
                         {{"WHAT", "cli"}});
  const auto& s = flow.steps;
  ASSERT_EQ(s.size(), 4u);
  // WHO is runFlow because the env on the command beats the file's own, WHAT is cli because -e
  // beats the file, and WHERE comes down from the calling flow as outer.
  EXPECT_EQ(s[0].commands->at(0).target, "runFlow cli outer");
  EXPECT_EQ(s[1].commands->at(0).target, "inline");
  // RAW's value is itself the text ${WHERE}. It is put in as it stands, two levels down, and not
  // looked up again, which would have given outer.
  EXPECT_EQ(s[2].commands->at(0).commands->at(0).target, "${WHERE}");
  // What a runFlow gives ends with it.
  EXPECT_EQ(s[3].target, "cli");
  try {
    // A is known inside the runFlow alone. The command after it is checked while loading, so the
    // test needs no run to see the refusal.
    read("appId: x\n---\n- runFlow: {commands: [back], env: {A: b}}\n- assertVisible: ${A}\n");
    ADD_FAILURE() << "accepted";
  } catch (const Flow::Error& e) {
    EXPECT_STREQ(e.what(),
                 "flow: command 2 (assertVisible) uses ${A}, which neither the flow's env nor -e "
                 "A=VALUE gives");
  }
}

// A list of notes; each tap on Add adds one, and Done shows once there are three.
const char* notesApp = R"(
host.registerApplication("main", async (props) => {
  const notes = [];
  const mode = props.launchOptions && props.launchOptions.mode;
  const show = () => host.ui.render({ type: "stack", padding: 24, spacing: 8, children: [
    { type: "text", text: `Mode ${mode}` },
    ...notes.map((n) => ({ type: "button", title: "Delete", label: `Delete ${n}`,
                           onPress: () => { notes.splice(notes.indexOf(n), 1); show(); } })),
    { type: "button", title: "Add", onPress: () => { notes.push(notes.length + 1); show(); } },
    ...(notes.length >= 3 ? [{ type: "text", text: "Done" }] : []),
  ] });
  await show();
});
)";

TEST_F(FlowDialectTest, SelectorsRunFlowAndRepeatDriveARealRun) {
  std::ofstream(folder_ / "common/add.yaml") << "- tapOn: Add\n";
  // Three taps on Add make notes 1 to 3 and bring up Done, which ends the repeat. The runFlow that
  // waits on Nothing is passed over, so no fourth note comes: index 2 is there and index 3 is not.
  // Deleting index 0 removes note 1 and leaves note 2.
  std::ofstream(folder_ / "notes.yaml") << R"(appId: net.orvanta.app
name: Notes
---
- launchApp: {arguments: {mode: demo}}
- assertVisible: "Mode ${MODE}"
- repeat:
    while: {notVisible: Done}
    commands:
      - runFlow: common/add.yaml
- runFlow: {file: common/add.yaml, when: {visible: Nothing}}
- assertVisible: {text: "Delete [0-9]", index: 2}
- assertNotVisible: {text: "Delete [0-9]", index: 3}
- tapOn: {text: Delete, index: 0}
- assertNotVisible: Delete 1
- assertVisible: Delete 2
- copyTextFrom: {text: "Mode.*"}
)";
  const fs::path report = folder_ / "report.xml";
  // MODE=demo has to agree with the launch argument mode: demo in the flow. The app prints the
  // argument, and the first assertion looks for the variable's value.
  const auto run = testing::runApp(notesApp, {"--flow", (folder_ / "notes.yaml").string(), "-e",
                                              "MODE=demo", "--report", report.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  std::ifstream in(report);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The suite takes its name from the config's name, Notes, and not from the file notes.yaml.
  EXPECT_NE(xml.find("testsuite name=\"Notes\""), std::string::npos) << xml;
  // A command inside others is reported with the path that led to it, outermost first. The
  // separator is a > sign, which stands escaped in XML.
  EXPECT_NE(
      xml.find("repeat: while notVisible: Done &gt; runFlow: common/add.yaml &gt; tapOn: Add"),
      std::string::npos)
      << xml;
}

}  // namespace
}  // namespace orvanta
