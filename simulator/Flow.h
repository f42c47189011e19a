#pragma once
// A flow: what the simulated user does, as an ordered list of steps in a JSON file. Each step
// answers the next system screen that appears, and says which screen that must be:
//
//   {"steps": [
//     {"screen": "documentPicker", "pick": "fixtures/report.pdf"},
//     {"screen": "documentPicker", "action": "cancel"},
//     {"screen": "shareSheet", "action": "dismiss"},
//     {"action": "exit"}
//   ]}
//
// A pick names a regular file by a path relative to the flow file's folder, and must stay inside
// that folder (links included). {"action": "exit"} may only be the last step. Unknown keys are
// refused, so that a misspelt step fails at launch instead of doing something else.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

struct FlowStep {
  enum class Screen { documentPicker, shareSheet, none };
  enum class Action { pick, cancel, dismiss, exit };

  std::size_t number = 0;  // from 1, as the step is named in messages
  Screen screen = Screen::none;
  Action action = Action::exit;
  std::filesystem::path pick;  // for Action::pick: the file's real path
};

struct Flow {
  std::vector<FlowStep> steps;

  // A flow file that cannot be read or is not a flow. The message is one line that names the
  // step and what is wrong with it.
  class Error : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // Reads and checks the whole file. Throws Error.
  static Flow load(const std::filesystem::path& file);
  // The same for the text of a flow file that lies in `folder`. Throws Error.
  static Flow parse(const std::string& text, const std::filesystem::path& folder);
};

// How a screen is named in flows and messages: "documentPicker", "shareSheet".
const char* flowScreenName(FlowStep::Screen screen);

}  // namespace orvanta
