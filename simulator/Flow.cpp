#include "simulator/Flow.h"

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Foundation/FileConfinement.h"

namespace orvanta {

namespace {

using json = nlohmann::json;

// Far above any flow a person writes; keeps a wrong file (a video, a device) from being read whole.
constexpr std::uintmax_t kMaximumFlowBytes = 1024 * 1024;

[[noreturn]] void fail(const std::string& message) {
  throw Flow::Error("flow: " + message);
}

[[noreturn]] void failStep(std::size_t number, const std::string& message) {
  fail("step " + std::to_string(number) + " " + message);
}

// Whether every key of the object is one of `keys`.
bool hasOnly(const json& object, std::initializer_list<const char*> keys) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (const char* k : keys) known = known || key == k;
    if (!known) return false;
  }
  return true;
}

std::string stringAt(const json& object, const char* key, std::size_t number) {
  const auto it = object.find(key);
  if (it == object.end()) return {};
  if (!it->is_string()) failStep(number, std::string("needs a string for \"") + key + "\"");
  return it->get<std::string>();
}

std::filesystem::path pickPath(const std::string& relative, const FileConfinement& folder,
                               std::size_t number) {
  const std::filesystem::path given(relative);
  if (relative.empty() || given.is_absolute() || relative.find('\0') != std::string::npos)
    failStep(number, "needs a pick path relative to the flow's folder");
  const auto resolution = folder.resolve((folder.root(0) / given).string());
  if (resolution.status == FileConfinement::Status::outside)
    failStep(number, "picks a file outside the flow's folder");
  struct stat st {};
  if (resolution.status != FileConfinement::Status::inside || !resolution.exists ||
      ::stat(resolution.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    failStep(number, "picks something that is not a file");
  return resolution.path;
}

FlowStep parseStep(const json& entry, std::size_t number, const FileConfinement& folder) {
  if (!entry.is_object()) failStep(number, "is not an object");
  FlowStep step;
  step.number = number;
  const std::string screen = stringAt(entry, "screen", number);
  const std::string action = stringAt(entry, "action", number);
  if (screen.empty()) {
    if (!hasOnly(entry, {"action"})) failStep(number, "has a key an exit step does not take");
    if (action != "exit") failStep(number, "needs a \"screen\", or is {\"action\": \"exit\"}");
    step.action = FlowStep::Action::exit;
    return step;
  }
  if (screen == "documentPicker") {
    if (!hasOnly(entry, {"screen", "action", "pick"}))
      failStep(number, "has a key other than screen, pick and action");
    step.screen = FlowStep::Screen::documentPicker;
    const bool picks = entry.contains("pick");
    if (picks == !action.empty())
      failStep(number, "needs either \"pick\" or \"action\": \"cancel\" for a documentPicker");
    if (!picks && action != "cancel")
      failStep(number, "has an action a documentPicker does not take; use \"cancel\"");
    step.action = picks ? FlowStep::Action::pick : FlowStep::Action::cancel;
    if (picks) step.pick = pickPath(stringAt(entry, "pick", number), folder, number);
    return step;
  }
  if (screen == "shareSheet") {
    if (!hasOnly(entry, {"screen", "action"}))
      failStep(number, "has a key other than screen and action");
    if (action != "dismiss") failStep(number, "needs \"action\": \"dismiss\" for a shareSheet");
    step.screen = FlowStep::Screen::shareSheet;
    step.action = FlowStep::Action::dismiss;
    return step;
  }
  failStep(number, "names a screen the simulated user does not know");
}

}  // namespace

const char* flowScreenName(FlowStep::Screen screen) {
  switch (screen) {
    case FlowStep::Screen::documentPicker:
      return "documentPicker";
    case FlowStep::Screen::shareSheet:
      return "shareSheet";
    case FlowStep::Screen::none:
      return "no screen";
  }
  return "no screen";
}

Flow Flow::load(const std::filesystem::path& file) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(file, ec);
  struct stat st {};
  if (ec || ::stat(absolute.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    fail("cannot read the flow file");
  if (static_cast<std::uintmax_t>(st.st_size) > kMaximumFlowBytes)
    fail("the flow file is larger than 1 MiB");
  std::ifstream in(absolute, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) fail("cannot read the flow file");
  return parse(text.str(), absolute.parent_path());
}

Flow Flow::parse(const std::string& text, const std::filesystem::path& folder) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& e) {
    fail("not valid JSON at byte " + std::to_string(e.byte));
  }
  if (!document.is_object() || !document.contains("steps") || !document["steps"].is_array())
    fail("needs an object with a \"steps\" array");
  if (!hasOnly(document, {"steps"})) fail("has a key other than \"steps\"");

  const FileConfinement confinement({folder});
  if (!confinement.rootsExist()) fail("cannot read the flow's folder");
  Flow flow;
  const auto& steps = document["steps"];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    flow.steps.push_back(parseStep(steps[i], i + 1, confinement));
    if (flow.steps.back().action == FlowStep::Action::exit && i + 1 != steps.size())
      failStep(i + 1, "is an exit, which may only be the last step");
  }
  return flow;
}

}  // namespace orvanta
