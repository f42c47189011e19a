/*
 * Turns the YAML text of a flow into a list of checked steps, so that a mistake is reported before
 * any step is used. Loading checks the file and reads it, then either the common dialect's parser
 * or the one here takes the text. Here each list entry becomes one step: its keyword selects a
 * kind from a single table, and the kind decides how its value is read and described. Rules that
 * span steps, such as exit being last, are checked as the list grows. The code relies on the
 * failure helpers not returning, since values are used straight after their checks.
 */
#include "simulator/Flow.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

#include "Foundation/FileConfinement.h"
#include "simulator/FlowDialect.h"
#include "simulator/FlowReading.h"
#include "simulator/FlowText.h"

namespace orvanta {

namespace {

using Kind = FlowStep::Kind;

// Far above any flow a person writes; keeps a wrong file (a video, a device) from being read whole.
constexpr std::uintmax_t kMaximumFlowBytes = 1024 * 1024;
// The message in readArgument spells this limit out as 100, so the two must change together.
constexpr std::size_t kMaximumPicks = 100;

struct StepKeyword {
  const char* keyword;
  Kind kind;
};
// Read in both directions: kindNamed goes from word to kind, flowStepKeyword from kind to word. A
// new row also needs a case in readArgument, and an entry in takesNothing if the bare word is a
// complete step.
constexpr StepKeyword kKeywords[] = {
    {"tapOn", Kind::tapOn},
    {"pan", Kind::pan},
    {"pinch", Kind::pinch},
    {"swipeDown", Kind::swipeDown},
    {"pick", Kind::pick},
    {"cancel", Kind::cancel},
    {"waitFor", Kind::waitFor},
    {"assertVisible", Kind::assertVisible},
    {"assertNotVisible", Kind::assertNotVisible},
    {"takeScreenshot", Kind::takeScreenshot},
    {"exit", Kind::exit},
    {"scroll", Kind::scroll},
    {"scrollUntilVisible", Kind::scrollUntilVisible},
    {"inputText", Kind::inputText},
    {"eraseText", Kind::eraseText},
    {"hideKeyboard", Kind::hideKeyboard},
    {"pressKey", Kind::pressKey},
    {"back", Kind::back},
};

// The match is exact and case-sensitive, so "tapon" is not a step and ends up in the caller's
// error with a suggestion.
std::optional<Kind> kindNamed(const std::string& keyword) {
  for (const auto& k : kKeywords)
    if (keyword == k.keyword) return k.kind;
  return std::nullopt;
}

// "; did you mean tapOn?" for a misspelt step, or nothing.
std::string suggestion(const std::string& written) {
  // The candidates come from the table, so a new keyword is offered without a change here.
  std::vector<std::string> keywords;
  for (const auto& k : kKeywords) keywords.push_back(k.keyword);
  const auto nearest = nearestText(written, keywords);
  return nearest ? "; did you mean " + *nearest + "?" : std::string();
}

// Decides only whether the bare word may stand alone as a step. eraseText belongs here because its
// count is optional, yet it still accepts one when written as a map.
bool takesNothing(Kind kind) {
  return kind == Kind::swipeDown || kind == Kind::cancel || kind == Kind::exit ||
         kind == Kind::hideKeyboard || kind == Kind::back || kind == Kind::eraseText;
}

// Fills the fields that the step's kind uses and builds step.text, a normalised description that
// also shows defaults the flow left out. Optional keys are looked up in the set from keysOf before
// they are read, because indexing a const YAML node with a missing key gives an invalid node that
// throws when used.
void readArgument(FlowStep& step, const YAML::Node& value, const FileConfinement& folder,
                  const StepContext& context) {
  switch (step.kind) {
    case Kind::tapOn:
      if (value.IsMap()) {
        const auto keys = keysOf(value, {"text", "index"}, context, "its map");
        if (!keys.count("text")) context.fail("needs a text to tap on");
        step.target = nonEmptyText(value["text"], context, "a text");
        if (keys.count("index")) step.index = flowWholeNumber(value["index"], context, "the index");
        // The index is printed even when it was not written, so the long form shows which match is
        // meant.
        step.text = "tapOn: {text: " + step.target + ", index: " + std::to_string(step.index) + "}";
      } else {
        step.target = nonEmptyText(value, context, "a text to tap on");
        step.text = "tapOn: " + step.target;
      }
      return;
    case Kind::pan: {
      if (!value.IsMap()) context.fail("needs a map {on: LABEL, dx: X, dy: Y}");
      const auto keys = keysOf(value, {"on", "dx", "dy"}, context, "its map");
      if (!keys.count("on")) context.fail("needs \"on\": the label of the scroll view");
      step.target = nonEmptyText(value["on"], context, "the label of a scroll view");
      // An offset that is left out keeps the step's default, and the description below prints that
      // value.
      if (keys.count("dx")) step.translation.x = flowNumber(value["dx"], context, "dx");
      if (keys.count("dy")) step.translation.y = flowNumber(value["dy"], context, "dy");
      step.text = "pan: {on: " + step.target + ", dx: " + formatNumber(step.translation.x) +
                  ", dy: " + formatNumber(step.translation.y) + "}";
      return;
    }
    case Kind::pinch: {
      if (!value.IsMap()) context.fail("needs a map {on: LABEL, scale: S, at: [X, Y]}");
      const auto keys = keysOf(value, {"on", "scale", "at"}, context, "its map");
      if (!keys.count("on")) context.fail("needs \"on\": the label of the scroll view");
      if (!keys.count("scale")) context.fail("needs a scale");
      step.target = nonEmptyText(value["on"], context, "the label of a scroll view");
      step.scale = flowNumber(value["scale"], context, "the scale");
      // Written as a negated comparison so that NaN, for which every comparison is false, is
      // refused along with zero and negative scales.
      if (!(step.scale > 0)) context.fail("needs a scale that is a positive, finite number");
      step.text = "pinch: {on: " + step.target + ", scale: " + formatNumber(step.scale);
      if (keys.count("at")) {
        const auto at = value["at"];
        if (!at.IsSequence() || at.size() != 2) context.fail("needs \"at\" as [X, Y]");
        // The location stays unset without "at", which keeps "no point given" distinct from the
        // point 0, 0.
        step.location =
            CGPoint{flowNumber(at[0], context, "X in \"at\""), flowNumber(at[1], context, "Y in \"at\"")};
        step.text += ", at: [" + formatNumber(step.location->x) + ", " +
                     formatNumber(step.location->y) + "]";
      }
      step.text += "}";
      return;
    }
    case Kind::pick: {
      // A single path and a list go through the same loop below; only the brackets in the
      // description differ.
      std::vector<std::string> given;
      if (value.IsSequence()) {
        if (value.size() == 0 || value.size() > kMaximumPicks) context.fail("needs 1 to 100 paths");
        for (const auto& entry : value) given.push_back(scalarText(entry, context, "each path"));
      } else {
        given.push_back(scalarText(value, context, "a path"));
      }
      std::string list;
      for (const auto& path : given) {
        // The step keeps what fileInFlowFolder returns, while the description keeps the path as
        // written: a list of a.jpg and b.jpg reads "pick: [a.jpg, b.jpg]".
        step.files.push_back(fileInFlowFolder(path, folder, context, "picks"));
        list += (list.empty() ? "" : ", ") + path;
      }
      step.text = "pick: " + (value.IsSequence() ? "[" + list + "]" : list);
      return;
    }
    case Kind::waitFor:
      step.target = nonEmptyText(value, context, "a view controller class or a screen's title");
      step.text = "waitFor: " + step.target;
      return;
    case Kind::scroll: {
      if (!value.IsMap()) context.fail("needs a map {on: LABEL, dy: Y}");
      const auto keys = keysOf(value, {"on", "dx", "dy"}, context, "its map");
      if (!keys.count("on")) context.fail("needs \"on\": the label of the scroll view");
      step.target = nonEmptyText(value["on"], context, "the label of a scroll view");
      if (keys.count("dx")) step.translation.x = flowNumber(value["dx"], context, "dx");
      if (keys.count("dy")) step.translation.y = flowNumber(value["dy"], context, "dy");
      step.text = "scroll: {on: " + step.target + ", dx: " + formatNumber(step.translation.x) +
                  ", dy: " + formatNumber(step.translation.y) + "}";
      return;
    }
    case Kind::scrollUntilVisible:
      if (value.IsMap()) {
        const auto keys = keysOf(value, {"text", "direction"}, context, "its map");
        if (!keys.count("text")) context.fail("needs a text to scroll to");
        step.target = nonEmptyText(value["text"], context, "a text");
        if (keys.count("direction")) {
          const std::string direction = scalarText(value["direction"], context, "a direction");
          // Only these two exact words pass, so the comparison below can treat anything but "up"
          // as down.
          if (direction != "up" && direction != "down")
            context.fail("needs a direction up or down");
          step.upward = direction == "up";
        }
      } else {
        step.target = nonEmptyText(value, context, "a text to scroll to");
      }
      step.text = "scrollUntilVisible: {text: " + step.target +
                  ", direction: " + (step.upward ? "up" : "down") + "}";
      return;
    case Kind::inputText:
      step.target = nonEmptyText(value, context, "a text to type");
      step.text = "inputText: " + step.target;
      return;
    case Kind::eraseText:
      // "eraseText:" with nothing after it is a null value and leaves the count unset, the same as
      // the bare word.
      if (!value.IsNull()) step.count = flowWholeNumber(value, context, "how many characters");
      step.text = step.count ? "eraseText: " + std::to_string(*step.count) : "eraseText";
      return;
    case Kind::pressKey:
      step.target = scalarText(value, context, "a key");
      if (step.target != "Enter") context.fail("takes the key Enter");
      step.text = "pressKey: Enter";
      return;
    case Kind::assertVisible:
    case Kind::assertNotVisible:
      step.target = nonEmptyText(value, context, "a text to look for");
      // The two assertions differ only in kind, so the keyword is looked up from it.
      step.text = std::string(flowStepKeyword(step.kind)) + ": " + step.target;
      return;
    case Kind::takeScreenshot:
      step.target = scalarText(value, context, "a file name");
      checkScreenshotName(step.target, context);
      step.text = "takeScreenshot: " + step.target;
      return;
    case Kind::swipeDown:
    case Kind::cancel:
    case Kind::exit:
    case Kind::hideKeyboard:
    case Kind::back:
      // A map entry with an empty value, such as "back:", is accepted; this lets these steps carry
      // a timeout.
      if (!value.IsNull()) context.fail("takes nothing");
      step.text = flowStepKeyword(step.kind);
      return;
    // Each kind in kKeywords has a case above, so a step from parseStep arrives here only if a row
    // is added without one.
    default:
      // The common dialect's commands, which this format does not spell.
      context.fail("is not a step of this format");
  }
}

// Accepts a bare word such as "back", or a map holding one step and, in either order, an optional
// timeout. The number counts from 1 and goes into the context before anything can fail.
FlowStep parseStep(const YAML::Node& entry, std::size_t number, const FileConfinement& folder) {
  StepContext context(number);
  FlowStep step;
  step.number = number;
  if (entry.IsScalar()) {
    const auto kind = kindNamed(entry.Scalar());
    if (!kind) context.fail("is not a step: " + quoted(oneLine(entry.Scalar())) + suggestion(entry.Scalar()));
    context.setKeyword(entry.Scalar());
    step.kind = *kind;
    if (!takesNothing(*kind)) context.fail("needs a value: write \"" + entry.Scalar() + ": ...\"");
    step.text = entry.Scalar();
    return step;
  }
  if (!entry.IsMap()) context.fail("is neither a step name nor a map with one step");
  std::optional<Kind> kind;
  YAML::Node value;
  // Optional so that an absent timeout differs from one written with no value, which is still read
  // and checked.
  std::optional<YAML::Node> timeout;
  for (const auto& pair : entry) {
    if (!pair.first.IsScalar()) context.fail("has a key that is not a string");
    const std::string key = pair.first.Scalar();
    if (key == "timeout") {
      if (timeout) context.fail("has \"timeout\" twice");
      timeout = pair.second;
      continue;
    }
    const auto named = kindNamed(key);
    if (!named) {
      if (key == "screen" || key == "action")
        context.fail(
            "is written the old way ({screen, action}); steps are now tapOn, pick, "
            "cancel, exit and the like");
      context.fail("has " + quoted(oneLine(key)) + ", which is not a step" + suggestion(key));
    }
    // Checked before the assignments, so kind and value are set at most once and always belong to
    // the same key.
    if (kind) context.fail("has more than one step in it");
    kind = named;
    value = pair.second;
    context.setKeyword(key);
  }
  if (!kind) context.fail("has no step in it");
  step.kind = *kind;
  // The argument is read only after the whole map has been seen, so a second step or unknown key
  // is reported before a bad value.
  readArgument(step, value, folder, context);
  if (timeout) {
    const double seconds = flowNumber(*timeout, context, "the timeout");
    // The negated test also refuses NaN. The range must hold before the conversion below, since
    // casting an out-of-range double to an integer is undefined.
    if (!(seconds > 0) || seconds > kMaximumStepTimeoutSeconds)
      context.fail("needs a timeout of more than 0 and at most 3600 seconds");
    // Rounds up so that a tiny positive timeout does not become zero: 0.0004 seconds is 0.4 ms and
    // becomes 1 ms, while 1.5 seconds stays 1500 ms.
    step.timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
  }
  // Done last because the description contains values as the flow wrote them, which may span
  // lines.
  step.text = oneLine(step.text);
  return step;
}

}  // namespace

// Kinds without a row in the table get the general word "step". The result points to a string
// literal, so callers need not copy or free it.
const char* flowStepKeyword(FlowStep::Kind kind) {
  for (const auto& k : kKeywords)
    if (k.kind == kind) return k.keyword;
  return "step";
}

Flow Flow::load(const std::filesystem::path& file, const Environment& environment) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(file, ec);
  struct stat st {};
  // Checked before opening, since opening a pipe could block. stat follows symbolic links, so a
  // link to a regular file is accepted.
  if (ec || ::stat(absolute.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    failFlow("cannot read the flow file");
  // Exactly 1,048,576 bytes still pass; one more is refused.
  if (static_cast<std::uintmax_t>(st.st_size) > kMaximumFlowBytes)
    failFlow("the flow file is larger than 1 MiB");
  std::ifstream in(absolute, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Catches a file that could not be opened, which sets the fail bit without the end-of-file bit.
  if (!in && !in.eof()) failFlow("cannot read the flow file");
  const bool dialect = isFlowDialect(text.str());
  Flow flow = dialect ? parseFlowDialect(text.str(), absolute, environment)
                      : parse(text.str(), absolute.parent_path());
  // A flow in this format is named after its file, so login.yaml gives "login". A dialect flow
  // keeps the name it gives itself and takes the file's only when it has none.
  if (const auto stem = absolute.stem().string(); !stem.empty() && (!dialect || flow.name.empty()))
    flow.name = oneLine(stem);
  return flow;
}

Flow Flow::parse(const std::string& text, const std::filesystem::path& folder,
                 const Environment& environment) {
  // The dialect's parser takes a file path rather than a folder, so one inside the folder is made
  // up for it.
  if (isFlowDialect(text)) return parseFlowDialect(text, folder / "flow.yaml", environment);
  std::vector<YAML::Node> documents;
  try {
    // LoadAll rather than Load, which would read the first document and silently ignore the rest.
    documents = YAML::LoadAll(text);
  } catch (const YAML::Exception& e) {
    // yaml-cpp counts lines and columns from 0.
    failFlow("not valid YAML at line " + std::to_string(e.mark.line + 1) + ", column " +
         std::to_string(e.mark.column + 1) + ": " + oneLine(e.msg));
  }
  if (documents.size() > 1)
    failFlow(
        "holds more than one YAML document; a flow in the common dialect starts with a config "
        "map holding appId, then ---, then its list of commands");
  // Empty text holds no documents; the null node used instead fails the map check below with the
  // ordinary message.
  const YAML::Node document = documents.empty() ? YAML::Node() : documents.front();
  if (!document.IsMap()) failFlow("needs a map with a \"steps\" list");
  Flow flow;
  std::optional<YAML::Node> stepsEntry;
  bool hasCarrier = false;
  for (const auto& entry : document) {
    const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
    // A repeated "steps" fails this condition and falls through to the error, as does a key that
    // is not a scalar.
    if (key == "steps" && !stepsEntry) {
      stepsEntry = entry.second;
    } else if (key == "carrier" && !hasCarrier) {
      hasCarrier = true;
      if (!entry.second.IsMap()) failFlow("needs \"carrier\" as a map");
      // Kept as a YAML node; beyond being a map, its content is not checked here.
      flow.carrier = entry.second;
    } else {
      failFlow("has " + quoted(oneLine(key)) +
           " at the top, where only \"steps\" and \"carrier\" belong, each once");
    }
  }
  // An empty list passes and gives a flow without steps.
  if (!stepsEntry || !stepsEntry->IsSequence()) failFlow("needs a map with a \"steps\" list");
  const YAML::Node& steps = *stepsEntry;

  // Built once for all steps, and its folder must exist even if no step picks a file.
  const FileConfinement confinement({folder});
  if (!confinement.rootsExist()) failFlow("cannot read the flow's folder");
  std::set<std::string> screenshots;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    try {
      flow.steps.push_back(parseStep(steps[i], i + 1, confinement));
    } catch (const YAML::Exception&) {
      // Every access above is checked first; this only keeps a surprise from ending the process.
      failFlow("step " + std::to_string(i + 1) + " cannot be read");
    }
    const FlowStep& step = flow.steps.back();
    // With three steps, an exit at i = 1 gives 2 against 3 and is refused, since the steps after
    // it could not run.
    if (step.kind == Kind::exit && i + 1 != steps.size())
      failFlow("step " + std::to_string(i + 1) + " (exit) is not the last step, which exit must be");
    // A second screenshot of the same name would overwrite the first.
    if (step.kind == Kind::takeScreenshot && !screenshots.insert(step.target).second)
      failFlow("step " + std::to_string(i + 1) + " (takeScreenshot) reuses the name " +
           quoted(step.target));
  }
  return flow;
}

}  // namespace orvanta
