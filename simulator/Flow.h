#pragma once
// A flow: what the simulated user does, step by step, as a YAML file (JSON is YAML too):
//
//   steps:
//     - tapOn: Pick a document            # or tapOn: {text: Pick a document, index: 1}
//     - pick: fixtures/report.pdf         # or pick: [a.pdf, b.pdf]
//     - waitFor: UIActivityViewController
//     - assertVisible: Shared report.pdf
//     - pan: {on: Photo, dx: 40, dy: -120}
//     - pinch: {on: Photo, scale: 2, at: [120, 300]}
//     - scroll: {on: Notes, dy: 300}        # the list's content moves up by 300 points
//     - scrollUntilVisible: Note 19       # or {text: Note 19, direction: up}
//     - inputText: Buy milk               # into the focused field, a character at a time
//     - eraseText: 3                      # or eraseText alone: all of it
//     - pressKey: Enter
//     - hideKeyboard
//     - back                              # the navigation bar's back button
//     - takeScreenshot: shared
//     - swipeDown
//     - cancel
//     - exit
//   carrier: {...}                        # read by whoever plays the carrier; kept as it is
//
// A step is a string (the steps that take nothing) or a map with one step key, which may also
// hold `timeout: SECONDS` for how long the step waits for its target (5 s without). Everything is
// checked here, before launch, so that a misspelt step, a pick outside the flow's folder or a
// screenshot name that would leave its folder stops the run before anything happens: unknown
// keys are refused, picks must name regular files inside the flow file's folder (links
// included), `exit` may only be the last step.

#include <yaml-cpp/yaml.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"

namespace orvanta {

// A point on the screen, in points or in percentages of its width and height.
struct FlowPoint {
  double x = 0, y = 0;
  bool percent = false;
};

// How a step finds its view: by what it shows (its text, title or accessibility label, equal to
// `text` or matching it as a regular expression over the whole text), by its accessibility
// identifier, or at a point. `index` counts the matches from the top of the screen, then from the
// left.
struct FlowSelector {
  std::string text;
  std::string id;
  std::size_t index = 0;
  std::optional<bool> enabled;
  std::optional<FlowPoint> point;
  bool empty() const { return text.empty() && id.empty() && !point; }
};

struct FlowStep {
  enum class Kind {
    tapOn,
    pan,
    pinch,
    swipeDown,
    pick,
    cancel,
    waitFor,
    assertVisible,
    assertNotVisible,
    takeScreenshot,
    exit,
    // The common dialect's commands beyond the above.
    launchApp,
    stopApp,
    clearState,
    swipe,
    waitForAnimationToEnd,
    runFlow,
    repeat,
    openLink,
    copyTextFrom,
    pasteText,
    // Typing, scrolling and going back.
    inputText,
    eraseText,
    hideKeyboard,
    pressKey,
    scroll,
    scrollUntilVisible,
    back,
  };
  enum class Gesture { tap, doubleTap, longPress };

  static constexpr std::chrono::milliseconds defaultTimeout{5000};

  std::size_t number = 0;  // from 1, as the step is named in messages and the report
  std::string text;        // one line naming the step: "tapOn: Share", "pan: {on: Photo, ...}"
  Kind kind = Kind::exit;
  // What the step is about: the text to tap, look for or type, the label of the scroll view, the
  // view controller class or screen title, the screenshot's name, the key.
  std::string target;
  std::size_t index = 0;            // tapOn: which match, counting from the top
  CGPoint translation{0, 0};        // pan; scroll: how far the content moves
  bool upward = false;              // scrollUntilVisible
  std::optional<std::size_t> count;  // eraseText: how many characters; all when absent
  CGFloat scale = 1;                // pinch
  std::optional<CGPoint> location;  // pinch: in the scroll view's coordinates; its centre if absent
  std::vector<std::filesystem::path> files;  // pick: the files' real paths
  std::chrono::milliseconds timeout = defaultTimeout;

  FlowSelector selector;              // tapOn, assertVisible, assertNotVisible, copyTextFrom
  Gesture gesture = Gesture::tap;     // tapOn
  std::optional<FlowPoint> swipeFrom;  // swipe: where the finger goes down and up
  std::optional<FlowPoint> swipeTo;
  std::string direction;            // swipe: "up", "down", "left" or "right"
  bool clearState = false;                           // launchApp
  std::map<std::string, std::string> arguments;      // launchApp
  // runFlow and repeat: the commands, run when `condition` holds (runFlow `when`; repeat
  // `while`, looked at before each time), `times` times for a counted repeat.
  std::shared_ptr<const std::vector<FlowStep>> commands;
  std::optional<FlowSelector> condition;
  bool conditionVisible = true;
  std::size_t times = 1;
};

struct Flow {
  std::vector<FlowStep> steps;
  // The top-level `carrier` map, untouched; a null node when the flow has none.
  YAML::Node carrier;
  // The flow file's name without its extension, as the report names its suite; the config's
  // `name` in the common dialect.
  std::string name = "flow";
  std::vector<std::string> tags;
  // What messages and the report call a step: "command" in the common dialect, as its files do.
  std::string stepWord = "step";
  // launchApp's settings, when the flow starts with it: an empty container and launch arguments.
  bool clearStateAtLaunch = false;
  std::map<std::string, std::string> launchArguments;

  // A flow file that cannot be read or is not a flow. The message is one line that names the
  // step and what is wrong with it.
  class Error : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // Values for ${NAME} in the common dialect's strings, from the command line's -e NAME=VALUE;
  // they take precedence over the config's `env`.
  using Environment = std::map<std::string, std::string>;

  // Reads and checks the whole file. Throws Error.
  static Flow load(const std::filesystem::path& file, const Environment& environment = {});
  // The same for the text of a flow file that lies in `folder`. Throws Error.
  static Flow parse(const std::string& text, const std::filesystem::path& folder,
                    const Environment& environment = {});
};

// How a step kind is spelt in flows: "tapOn", "assertNotVisible".
const char* flowStepKeyword(FlowStep::Kind kind);

}  // namespace orvanta
