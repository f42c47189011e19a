/*
 * Reads flows written as a config document, a --- line and a list of commands, and turns them into
 * the same Flow and FlowStep values as the other format. isFlowDialect tells the two formats
 * apart; parseFlowDialect then reads the config and hands the list to commandsOf. That puts the
 * variables into each command's value and lets readCommand fill in a step. runFlow and repeat lead
 * back into commandsOf, so the files and lists they name are read and checked along with the flow
 * itself. One Reader goes through this recursion with the variables in force, the open files and
 * the number of commands so far.
 */
#include "simulator/FlowDialect.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "simulator/FlowReading.h"
#include "simulator/FlowText.h"

namespace orvanta {

namespace {

namespace fs = std::filesystem;
using Kind = FlowStep::Kind;

// runFlow and repeat may nest, but not without end; nor may a flow hold more commands than a
// person would ever write.
constexpr std::size_t kMaximumDepth = 16;
// Counted over the whole read, nested lists and files included. It is also the number of rounds at
// which a `while` loop without `times` ends.
constexpr std::size_t kMaximumCommands = 10000;
// Applies to the files runFlow names; the outermost flow arrives here as text.
constexpr std::uintmax_t kMaximumFileBytes = 1024 * 1024;

// What the nested reads share. The environment and the files are put back when a nested read ends,
// but the count of commands keeps growing, so a file that is run twice counts twice.
struct Reader {
  // The values in force at the command being read, those of the command line among them.
  Flow::Environment environment;
  Flow::Environment commandLine;  // -e NAME=VALUE, which wins over every env a flow gives
  // The last one decides where a relative runFlow name is looked up, and the whole list shows
  // whether a file is already open.
  std::vector<fs::path> files;    // the flow files being read, outermost first
  std::size_t commands = 0;
};

constexpr const char* kSeparatorHint = "a --- line goes between the config and the commands";

// Whether a line of the text is the --- that ends a document.
bool hasDocumentSeparator(const std::string& text) {
  // Works on the raw text because it is needed when the YAML did not parse. "--- # commands"
  // counts, and so does a line ending in a carriage return; "----" and an indented --- do not.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.starts_with("---") &&
        (line.size() == 3 || line[3] == ' ' || line[3] == '\t' || line[3] == '\r'))
      return true;
  return false;
}

// `configFirst` is set for the outermost flow, where a missing --- is a likely cause of a parse
// error and is worth a hint.
std::vector<YAML::Node> documentsOf(const std::string& text, bool configFirst = false) {
  try {
    return YAML::LoadAll(text);
  } catch (const YAML::Exception& e) {
    // Commands written straight under the config, with no --- between, do not parse as YAML.
    const bool noSeparator = configFirst && !hasDocumentSeparator(text);
    // yaml-cpp counts lines and columns from 0, people from 1.
    failFlow("not valid YAML at line " + std::to_string(e.mark.line + 1) + ", column " +
             std::to_string(e.mark.column + 1) + ": " + oneLine(e.msg) +
             (noSeparator ? std::string("; ") + kSeparatorHint : ""));
  }
}

bool isVariableCharacter(char c, bool first) {
  // The casts matter: isalpha and isdigit are undefined for negative values, which a char of a
  // UTF-8 text can have.
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
         (!first && std::isdigit(static_cast<unsigned char>(c)));
}

// ${NAME} replaced by its value; a name that has none stops the flow, since a command with a
// hole in it would look for the wrong thing.
std::string substituted(const std::string& text, const Reader& reader, const StepContext& context) {
  // `i` marks the start of what is not copied yet. For "Hi ${WHO}!" with WHO=Ann, start is 3 and
  // end is 8: "Hi " and "Ann" are appended, i becomes 9, and the last append adds "!". Values put
  // in are not searched again, so a ${...} inside a value stays as it is.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto start = text.find("${", i);
    if (start == std::string::npos) break;
    const auto end = text.find('}', start + 2);
    const std::string name =
        end == std::string::npos ? std::string() : text.substr(start + 2, end - start - 2);
    bool valid = !name.empty();
    for (std::size_t k = 0; k < name.size(); ++k)
      valid = valid && isVariableCharacter(name[k], k == 0);
    // ${...} around anything but a name is a script expression, which would be looked for as it
    // is written.
    if (!valid && end != std::string::npos)
      context.fail("uses " + quoted(oneLine(text.substr(start, end + 1 - start))) +
                   ", which is not a ${NAME}: the shell evaluates no scripts in flows");
    // Only a "${" without a closing brace gets here. It is kept as plain text, and reading goes on
    // behind it.
    if (!valid) {
      out.append(text, i, start + 2 - i);
      i = start + 2;
      continue;
    }
    const auto found = reader.environment.find(name);
    if (found == reader.environment.end())
      context.fail("uses ${" + name + "}, which neither the flow's env nor -e " + name +
                   "=VALUE gives");
    out.append(text, i, start - i);
    out += found->second;
    i = end + 1;
  }
  out.append(text, i, std::string::npos);
  return out;
}

// Builds a copy, since yaml-cpp nodes refer to shared data and a change in place would reach the
// parsed document. With `nestedCommandsToo` false, the value under a top-level `commands` key is
// left alone: those commands may use names that only runFlow's own `env` gives, which is not in
// force yet. The other values, `env` and `when` among them, are filled in from the surrounding
// environment.
YAML::Node withVariables(const YAML::Node& node, const Reader& reader, const StepContext& context,
                         bool nestedCommandsToo = true) {
  if (node.IsScalar()) {
    YAML::Node copy(substituted(node.Scalar(), reader, context));
    // A node made from a string has lost its tag. Without this, nothing could tell quoted text
    // from plain text afterwards, which addEnvironment needs to know.
    copy.SetTag(node.Tag());
    return copy;
  }
  if (node.IsSequence()) {
    YAML::Node copy(YAML::NodeType::Sequence);
    for (const auto& entry : node) copy.push_back(withVariables(entry, reader, context));
    return copy;
  }
  if (node.IsMap()) {
    YAML::Node copy(YAML::NodeType::Map);
    for (const auto& entry : node)
      copy[entry.first] =
          !nestedCommandsToo && entry.first.IsScalar() && entry.first.Scalar() == "commands"
              ? entry.second
              : withVariables(entry.second, reader, context);
    return copy;
  }
  // Nulls have nothing to replace.
  return node;
}

// "50%,80%" or "120, 300".
FlowPoint pointOf(const YAML::Node& node, const StepContext& context, const char* what) {
  const std::string text = scalarText(node, context, what);
  const auto comma = text.find(',');
  // Reads one side of the comma and reports through `percent` whether it ended in %. "50%" gives
  // 50 and true, " 300" gives 300 and false.
  auto part = [&](std::string piece, bool& percent) {
    piece.erase(0, piece.find_first_not_of(' '));
    // For a piece that is empty or all spaces, find_last_not_of gives npos, and adding 1 wraps it
    // to 0, so the erase stays in range.
    piece.erase(piece.find_last_not_of(' ') + 1);
    percent = !piece.empty() && piece.back() == '%';
    if (percent) piece.pop_back();
    const double value = flowNumber(YAML::Node(piece), context, what);
    // Percentages end at 100. Points have no upper limit, since the screen's size plays no part
    // here.
    if (value < 0 || (percent && value > 100))
      context.fail("needs " + std::string(what) + " as \"X,Y\" in points or \"X%,Y%\"");
    return value;
  };
  if (comma == std::string::npos)
    context.fail("needs " + std::string(what) + " as \"X,Y\" in points or \"X%,Y%\"");
  bool xPercent = false, yPercent = false;
  FlowPoint point;
  point.x = part(text.substr(0, comma), xPercent);
  point.y = part(text.substr(comma + 1), yPercent);
  // FlowPoint has one `percent` flag for both parts, so "50%,300" could not be stored.
  if (xPercent != yPercent)
    context.fail("needs " + std::string(what) + " with both parts in points or both in %");
  point.percent = xPercent;
  return point;
}

std::string pointText(const FlowPoint& point) {
  const char* unit = point.percent ? "%" : "";
  return formatNumber(point.x) + unit + "," + formatNumber(point.y) + unit;
}

// A plain scalar is short for {text: ...}. Of the callers, only tapOn passes `takesPoint`; the
// others look for a view, and for them `point` is not among the keys allowed.
FlowSelector selectorOf(const YAML::Node& node, const StepContext& context, bool takesPoint) {
  FlowSelector selector;
  if (node.IsScalar()) {
    selector.text = nonEmptyText(node, context, "a text");
    return selector;
  }
  if (!node.IsMap()) context.fail("needs a text or a map {text, id, index, enabled}");
  const auto keys =
      takesPoint
          ? keysOf(node, {"text", "id", "index", "enabled", "point"}, context, "its selector")
          : keysOf(node, {"text", "id", "index", "enabled"}, context, "its selector");
  if (keys.count("text")) selector.text = nonEmptyText(node["text"], context, "a text");
  if (keys.count("id")) selector.id = nonEmptyText(node["id"], context, "an id");
  if (keys.count("index")) selector.index = flowWholeNumber(node["index"], context, "the index");
  if (keys.count("enabled")) selector.enabled = flowBoolean(node["enabled"], context, "enabled");
  if (keys.count("point")) selector.point = pointOf(node["point"], context, "the point");
  // `index` and `enabled` merely narrow a search, so {index: 2} alone is refused.
  if (selector.empty())
    context.fail(takesPoint ? "needs a text, an id or a point" : "needs a text or an id");
  if (selector.point && (!selector.text.empty() || !selector.id.empty()))
    context.fail("needs either a point or a text and id, not both");
  return selector;
}

// Uses the shortest form that loses nothing: a selector with just a text is written as that text,
// while one with an index becomes "{text: Share, index: 1}". Index 0 is the default and is left
// out.
std::string selectorText(const FlowSelector& selector) {
  if (selector.point) return "{point: " + pointText(*selector.point) + "}";
  if (selector.id.empty() && selector.index == 0 && !selector.enabled) return selector.text;
  std::string text;
  auto add = [&](const std::string& piece) { text += (text.empty() ? "" : ", ") + piece; };
  if (!selector.text.empty()) add("text: " + selector.text);
  if (!selector.id.empty()) add("id: " + selector.id);
  if (selector.index) add("index: " + std::to_string(selector.index));
  if (selector.enabled) add(std::string("enabled: ") + (*selector.enabled ? "true" : "false"));
  return "{" + text + "}";
}

// `{visible: SELECTOR}` or `{notVisible: SELECTOR}`, for when, while and extendedWaitUntil.
void conditionOf(const YAML::Node& node, FlowStep& step, const StepContext& context,
                 std::initializer_list<const char*> allowed) {
  if (!node.IsMap()) context.fail("needs a condition {visible: ...} or {notVisible: ...}");
  const auto keys = keysOf(node, allowed, context, "its condition");
  // The two are equal when both keys are given and when neither is, so this one comparison refuses
  // both cases.
  if (keys.count("visible") == keys.count("notVisible"))
    context.fail("needs one of visible and notVisible");
  step.conditionVisible = keys.count("visible") > 0;
  step.condition =
      selectorOf(node[step.conditionVisible ? "visible" : "notVisible"], context, false);
}

std::string conditionText(const FlowStep& step) {
  // Dereferences `condition`, so a caller has to make sure first that the step has one.
  return std::string(step.conditionVisible ? "visible: " : "notVisible: ") +
         selectorText(*step.condition);
}

std::string readFile(const fs::path& file, const std::string& name, const StepContext& context) {
  // stat follows links, so a link to a regular file will do. Type and size are checked before the
  // file is opened, which keeps a pipe from blocking the read and a huge file out of memory.
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0)
    context.fail("runs " + quoted(name) + ", which is not there (" + file.string() + ")");
  if (!S_ISREG(st.st_mode)) context.fail("runs " + quoted(name) + ", which is not a flow file");
  if (static_cast<std::uintmax_t>(st.st_size) > kMaximumFileBytes)
    context.fail("runs a flow file larger than 1 MiB");
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Declared ahead because commandsOfFile and nestedCommands call it, and it reaches them through
// readCommand.
std::vector<FlowStep> commandsOf(const YAML::Node& list, Reader& reader, std::size_t depth,
                                 const std::string& where);

// An env map's values over what the reader has, the command line's still winning.
void addEnvironment(const YAML::Node& env, Reader& reader, const StepContext& context,
                    const std::string& what) {
  if (!env.IsMap()) context.fail("needs " + what + " as a map of names to strings");
  for (const auto& entry : env) {
    const std::string name = scalarText(entry.first, context, "each env name");
    // A null, a list or a map is no string, and neither is a plain scalar without text. An empty
    // value written in quotes has another tag and passes.
    if (!entry.second.IsScalar() || (entry.second.Tag() == "?" && entry.second.Scalar().empty()))
      context.fail("needs env " + quoted(name) + " as a string");
    // Overwrites what an outer env gave, so the innermost value wins, except for names set on the
    // command line.
    if (!reader.commandLine.count(name)) reader.environment[name] = entry.second.Scalar();
  }
}

// Runs `read` with the reader's env as it is plus `env`, then puts it back as it was.
template <typename Read>
auto withEnvironment(Reader& reader, const YAML::Node& env, const StepContext& context,
                     const std::string& what, Read read) {
  if (!env.IsDefined() || env.IsNull()) return read();
  // Keeps the whole map, because addEnvironment may replace values as well as add names. If `read`
  // throws, the old map is not put back; the Reader belongs to parseFlowDialect and goes away with
  // the failed read.
  const Flow::Environment outer = reader.environment;
  addEnvironment(env, reader, context, what);
  auto result = read();
  reader.environment = outer;
  return result;
}

// The commands of a flow file that runFlow names: a whole flow in the dialect, or a bare list.
std::vector<FlowStep> commandsOfFile(const std::string& name, Reader& reader, std::size_t depth,
                                     const StepContext& context, const YAML::Node& env) {
  // Relative to the file that holds the runFlow, not to the outermost one: if flows/a.yaml runs
  // sub/b.yaml, and that runs c.yaml, flows/sub/c.yaml is read.
  const fs::path file = (reader.files.back().parent_path() / name).lexically_normal();
  std::error_code ec;
  // Resolves links, so that a file reached under another name is still recognised. Only files
  // still open are compared; running the same file twice in a row is fine.
  const fs::path real = fs::weakly_canonical(file, ec);
  for (const auto& open : reader.files)
    if (!ec && fs::weakly_canonical(open, ec) == real)
      context.fail("runs " + quoted(name) + ", which is already running: a flow cannot run itself");
  const std::string text = readFile(file, name, context);
  const auto documents = documentsOf(text);
  YAML::Node list, config;
  // Of the config of a nested file, only `env` is used below.
  if (documents.size() == 2 && documents[0].IsMap() && documents[1].IsSequence()) {
    config = documents[0];
    list = documents[1];
  } else if (documents.size() == 1 && documents[0].IsSequence()) {
    list = documents[0];
  } else {
    context.fail("runs " + quoted(name) + ", which is not a list of commands");
  }
  // The file's own env over the running flow's, runFlow's env over both.
  return withEnvironment(reader, config ? config["env"] : YAML::Node(), context,
                         "the env of " + quoted(name), [&] {
                           return withEnvironment(reader, env, context, "its env", [&] {
                             // The file has to be on the list while its commands are read, so that
                             // names inside it resolve against its folder and a circle back to it
                             // is noticed. The prefix makes messages say "sub/b.yaml command 3".
                             reader.files.push_back(file);
                             auto commands = commandsOf(list, reader, depth + 1, name + " ");
                             reader.files.pop_back();
                             return commands;
                           });
                         });
}

std::shared_ptr<const std::vector<FlowStep>> nestedCommands(const YAML::Node& node, Reader& reader,
                                                            std::size_t depth,
                                                            const StepContext& context) {
  if (!node.IsSequence()) context.fail("needs its commands as a list");
  // Held by a shared pointer to const, so copies of a FlowStep share one list that none of them
  // can change through it.
  return std::make_shared<const std::vector<FlowStep>>(commandsOf(node, reader, depth + 1, ""));
}

// Ties a command's spelling to the kind of step it becomes.
struct Command {
  const char* name;
  Kind kind;
};
// Several spellings may share a kind. readCommand then goes by the name to tell doubleTapOn and
// longPressOn from tapOn, and extendedWaitUntil from assertVisible. The names also serve as
// suggestions for a misspelt command.
constexpr Command kCommands[] = {
    {"launchApp", Kind::launchApp},
    {"stopApp", Kind::stopApp},
    {"clearState", Kind::clearState},
    {"tapOn", Kind::tapOn},
    {"doubleTapOn", Kind::tapOn},
    {"longPressOn", Kind::tapOn},
    {"assertVisible", Kind::assertVisible},
    {"assertNotVisible", Kind::assertNotVisible},
    {"extendedWaitUntil", Kind::assertVisible},
    {"inputText", Kind::inputText},
    {"eraseText", Kind::eraseText},
    {"hideKeyboard", Kind::hideKeyboard},
    {"scroll", Kind::scroll},
    {"scrollUntilVisible", Kind::scrollUntilVisible},
    {"swipe", Kind::swipe},
    {"back", Kind::back},
    {"takeScreenshot", Kind::takeScreenshot},
    {"waitForAnimationToEnd", Kind::waitForAnimationToEnd},
    {"runFlow", Kind::runFlow},
    {"repeat", Kind::repeat},
    {"openLink", Kind::openLink},
    {"pressKey", Kind::pressKey},
    {"copyTextFrom", Kind::copyTextFrom},
    {"pasteText", Kind::pasteText},
};

// Commands that may be written without a value.
bool takesNothing(const std::string& name) {
  // Being listed here does not rule a value out: eraseText may be given a count, and launchApp a
  // map.
  return name == "launchApp" || name == "stopApp" || name == "clearState" ||
         name == "hideKeyboard" || name == "scroll" || name == "back" ||
         name == "waitForAnimationToEnd" || name == "pasteText" || name == "eraseText";
}

std::chrono::milliseconds millisecondsOf(const YAML::Node& node, const StepContext& context) {
  const double ms = flowNumber(node, context, "the timeout in milliseconds");
  // Written as !(ms > 0) so that a NaN, for which every ordered comparison is false, is refused
  // too. The cast below drops fractions: 250.7 becomes 250.
  if (!(ms > 0) || ms > kMaximumStepTimeoutSeconds * 1000)
    context.fail("needs a timeout of more than 0 and at most 3600000 milliseconds");
  return std::chrono::milliseconds(static_cast<long long>(ms));
}

// Fills in a step whose number and kind are already set. `value` has its variables replaced, apart
// from the nested commands of runFlow and repeat. `step.text` starts as the command's name, and
// most cases add a summary of the value for messages and the report.
void readCommand(FlowStep& step, const std::string& name, const YAML::Node& value, Reader& reader,
                 std::size_t depth, const StepContext& context) {
  // True for a command written as a bare name, whose value node was never set, and for one with
  // nothing after its colon.
  const bool none = value.IsNull();
  step.text = name;
  switch (step.kind) {
    case Kind::launchApp: {
      // A scalar here is an app id and sets nothing; in the map, `appId` and `stopApp` are
      // likewise accepted without effect on the step.
      if (!none && !value.IsScalar()) {
        if (!value.IsMap()) context.fail("takes nothing, an app id or {clearState, arguments}");
        const auto keys =
            keysOf(value, {"appId", "clearState", "arguments", "stopApp"}, context, "its map");
        if (keys.count("clearState"))
          step.clearState = flowBoolean(value["clearState"], context, "clearState");
        if (keys.count("arguments")) {
          const auto arguments = value["arguments"];
          if (!arguments.IsMap()) context.fail("needs its arguments as a map");
          for (const auto& entry : arguments)
            step.arguments[scalarText(entry.first, context, "each argument's name")] =
                scalarText(entry.second, context, "each argument's value");
        }
        if (step.clearState) step.text += ": {clearState: true}";
      }
      return;
    }
    case Kind::stopApp:
    case Kind::clearState:
    case Kind::hideKeyboard:
    case Kind::back:
    case Kind::waitForAnimationToEnd:
    case Kind::pasteText:
      // The app id some write after them names this app: nothing to check.
      if (!none && !value.IsScalar()) context.fail("takes nothing");
      return;
    case Kind::tapOn:
      step.gesture = name == "doubleTapOn"   ? FlowStep::Gesture::doubleTap
                     : name == "longPressOn" ? FlowStep::Gesture::longPress
                                             : FlowStep::Gesture::tap;
      if (value.IsMap() && value["point"] && value.size() == 1) {
        step.selector.point = pointOf(value["point"], context, "the point");
      } else {
        step.selector = selectorOf(value, context, true);
      }
      // Empty when the view is given by id or point, so `selector` is the full description of what
      // to tap.
      step.target = step.selector.text;
      step.index = step.selector.index;
      step.text += ": " + selectorText(step.selector);
      return;
    case Kind::assertVisible:
    case Kind::assertNotVisible:
      if (name == "extendedWaitUntil") {
        if (!value.IsMap()) context.fail("needs {visible: ..., timeout: MS} or {notVisible: ...}");
        conditionOf(value, step, context, {"visible", "notVisible", "timeout"});
        // The table could only guess assertVisible for extendedWaitUntil; which of the two it is
        // shows once the condition has been read.
        step.kind = step.conditionVisible ? Kind::assertVisible : Kind::assertNotVisible;
        // conditionOf leaves the selector in `condition`, which elsewhere decides whether nested
        // commands run. Moving it out leaves that field empty, as it is for a plain assertVisible.
        step.selector = *std::exchange(step.condition, std::nullopt);
        if (value["timeout"]) step.timeout = millisecondsOf(value["timeout"], context);
        step.text += ": {" + std::string(step.conditionVisible ? "visible: " : "notVisible: ") +
                     selectorText(step.selector) + "}";
      } else {
        step.selector = selectorOf(value, context, false);
        step.text += ": " + selectorText(step.selector);
      }
      step.target = step.selector.text;
      return;
    case Kind::inputText:
      step.target = scalarText(value, context, "the text to type");
      step.text += ": " + step.target;
      return;
    case Kind::eraseText:
      // Without a value `count` stays absent, which stands for erasing everything. Both branches
      // below set it, so it can be dereferenced for the summary.
      if (!none) {
        if (value.IsMap()) {
          keysOf(value, {"charactersToErase"}, context, "its map");
          step.count = flowWholeNumber(value["charactersToErase"], context, "the count");
        } else {
          step.count = flowWholeNumber(value, context, "the count");
        }
        step.text += ": " + std::to_string(*step.count);
      }
      return;
    case Kind::scroll:
      // Takes `scroll: {}` as well as a bare `scroll`.
      if (!none && !(value.IsMap() && value.size() == 0)) context.fail("takes nothing");
      return;
    case Kind::scrollUntilVisible: {
      // A map with `element` wraps the selector together with settings; any other value is read as
      // the selector itself.
      if (value.IsMap() && value["element"]) {
        // `speed`, `visibilityPercentage` and `centerElement` are accepted so that flows using
        // them still load, but no value is taken from them.
        const auto keys = keysOf(
            value,
            {"element", "direction", "timeout", "speed", "visibilityPercentage", "centerElement"},
            context, "its map");
        step.selector = selectorOf(value["element"], context, false);
        if (keys.count("direction")) {
          std::string direction = scalarText(value["direction"], context, "the direction");
          // Makes UP, Up and up the same. Without a direction, `upward` stays false.
          std::transform(direction.begin(), direction.end(), direction.begin(), ::tolower);
          if (direction != "up" && direction != "down")
            context.fail("needs a direction of UP or DOWN");
          step.upward = direction == "up";
        }
        if (keys.count("timeout")) step.timeout = millisecondsOf(value["timeout"], context);
      } else {
        step.selector = selectorOf(value, context, false);
      }
      step.target = step.selector.text;
      step.text += ": " + selectorText(step.selector);
      return;
    }
    case Kind::swipe: {
      if (!value.IsMap()) context.fail("needs {direction: UP|DOWN|LEFT|RIGHT} or {start, end}");
      const auto keys =
          keysOf(value, {"direction", "start", "end", "duration"}, context, "its map");
      if (keys.count("direction")) {
        if (keys.count("start") || keys.count("end"))
          context.fail("needs either a direction or a start and an end");
        std::string direction = scalarText(value["direction"], context, "the direction");
        std::transform(direction.begin(), direction.end(), direction.begin(), ::tolower);
        if (direction != "up" && direction != "down" && direction != "left" && direction != "right")
          context.fail("needs a direction of UP, DOWN, LEFT or RIGHT");
        step.direction = direction;
        step.text += ": " + direction;
      } else {
        if (!keys.count("start") || !keys.count("end"))
          context.fail("needs either a direction or a start and an end");
        step.swipeFrom = pointOf(value["start"], context, "the start");
        step.swipeTo = pointOf(value["end"], context, "the end");
        // pointOf has made sure that each point is in one unit; this makes sure that the two
        // points share it.
        if (step.swipeFrom->percent != step.swipeTo->percent)
          context.fail("needs its start and end both in points or both in %");
        step.text += ": " + pointText(*step.swipeFrom) + " to " + pointText(*step.swipeTo);
      }
      return;
    }
    case Kind::takeScreenshot:
      if (value.IsMap()) {
        keysOf(value, {"path"}, context, "its map");
        step.target = scalarText(value["path"], context, "a file name");
      } else {
        step.target = scalarText(value, context, "a file name");
      }
      // Both ways of writing the name come through here, so neither gets round the check.
      checkScreenshotName(step.target, context);
      step.text += ": " + step.target;
      return;
    case Kind::runFlow: {
      if (value.IsScalar()) {
        step.commands = std::make_shared<const std::vector<FlowStep>>(
            commandsOfFile(value.Scalar(), reader, depth, context, YAML::Node()));
        step.text += ": " + value.Scalar();
        return;
      }
      if (!value.IsMap()) context.fail("needs a file or {file | commands, when}");
      const auto keys = keysOf(value, {"file", "commands", "when", "env"}, context, "its map");
      // Equal counts mean both or neither, and exactly one is needed.
      if (keys.count("file") == keys.count("commands")) context.fail("needs a file or commands");
      if (keys.count("when")) conditionOf(value["when"], step, context, {"visible", "notVisible"});
      const YAML::Node env = keys.count("env") ? value["env"] : YAML::Node();
      if (keys.count("file")) {
        const std::string file = nonEmptyText(value["file"], context, "a file");
        step.commands = std::make_shared<const std::vector<FlowStep>>(
            commandsOfFile(file, reader, depth, context, env));
        step.text += ": " + file;
      } else {
        // The env is in force only while this list is read. That is enough, because variables are
        // replaced at reading time and not when the commands run.
        step.commands = withEnvironment(reader, env, context, "its env", [&] {
          return nestedCommands(value["commands"], reader, depth, context);
        });
        step.text += ": " + std::to_string(step.commands->size()) + " commands";
      }
      // The condition is only recorded. The commands under it have been read and checked already,
      // whether or not it will hold when the flow runs.
      if (step.condition) step.text += " when " + conditionText(step);
      return;
    }
    case Kind::repeat: {
      if (!value.IsMap()) context.fail("needs {times | while, commands}");
      const auto keys = keysOf(value, {"times", "while", "commands"}, context, "its map");
      if (!keys.count("commands")) context.fail("needs its commands");
      if (!keys.count("times") && !keys.count("while")) context.fail("needs times or while");
      if (keys.count("times")) {
        step.times = flowWholeNumber(value["times"], context, "times");
        // Set just when the flow wrote `times`, so a counted loop can be told from a `while` loop,
        // whose `times` is merely a limit.
        step.count = step.times;
      } else {
        step.times = kMaximumCommands;  // a while loop still ends
      }
      if (keys.count("while"))
        conditionOf(value["while"], step, context, {"visible", "notVisible"});
      // The body is read once, however many rounds it will run, so it counts once towards the
      // limit on commands.
      step.commands = nestedCommands(value["commands"], reader, depth, context);
      // With both keys given this reads "repeat: 3 times while visible: More".
      step.text += ": " + (keys.count("times") ? std::to_string(step.times) + " times" : "") +
                   (keys.count("times") && step.condition ? " " : "") +
                   (step.condition ? "while " + conditionText(step) : "");
      return;
    }
    case Kind::openLink: {
      const auto link = value.IsMap() ? value["link"] : value;
      if (value.IsMap()) keysOf(value, {"link", "autoVerify", "browser"}, context, "its map");
      step.target = nonEmptyText(link, context, "a link");
      step.text += ": " + step.target;
      return;
    }
    case Kind::pressKey: {
      const std::string key = scalarText(value, context, "a key");
      if (key != "Enter" && key != "enter")
        context.fail("supports only the key Enter, which submits the focused field");
      // Stored in one spelling, whichever of the two was written.
      step.target = "Enter";
      step.text += ": Enter";
      return;
    }
    case Kind::copyTextFrom:
      step.selector = selectorOf(value, context, false);
      step.target = step.selector.text;
      step.text += ": " + selectorText(step.selector);
      return;
    // Reached by kinds that no entry of kCommands leads to, such as pan and pinch.
    default:
      context.fail("cannot be read");
  }
}

// Reads one list, the flow's own or a nested one, in order. `where` goes in front of "command N"
// in messages; it names the file for commands that came from one.
std::vector<FlowStep> commandsOf(const YAML::Node& list, Reader& reader, std::size_t depth,
                                 const std::string& where) {
  // The flow's own list is at depth 0 and every runFlow or repeat adds one, so depth 16 is still
  // read and 17 is refused.
  if (depth > kMaximumDepth) failFlow("runFlow and repeat nest more than 16 deep");
  std::vector<FlowStep> steps;
  for (std::size_t i = 0; i < list.size(); ++i) {
    StepContext context(where + "command " + std::to_string(i + 1));
    // Counts a command before reading it, so one with a nested list is counted ahead of its
    // contents. The 10000th passes, the next one stops the read.
    if (++reader.commands > kMaximumCommands) failFlow("holds more than 10000 commands");
    const YAML::Node entry = list[i];
    std::string name;
    YAML::Node value;
    if (entry.IsScalar()) {
      name = entry.Scalar();
    } else if (entry.IsMap() && entry.size() == 1 && entry.begin()->first.IsScalar()) {
      name = entry.begin()->first.Scalar();
    } else {
      context.fail("is neither a command name nor a map with one command");
    }
    // Set before the checks on the name, so that their messages can include it.
    context.setKeyword(oneLine(name));
    // Has a message of its own, since suggesting the nearest command name would mislead.
    if (name == "assertTrue")
      context.fail("is not supported: the shell evaluates no scripts in flows");
    const Command* command = nullptr;
    for (const auto& c : kCommands)
      if (name == c.name) command = &c;
    if (!command) {
      std::vector<std::string> names;
      for (const auto& c : kCommands) names.push_back(c.name);
      const auto nearest = nearestText(name, names);
      context.fail("is not a command the shell carries out" +
                   (nearest ? "; did you mean " + *nearest + "?" : std::string()));
    }
    if (entry.IsScalar() && !takesNothing(name))
      context.fail("needs a value: write \"" + name + ": ...\"");
    // The commands inside runFlow and repeat are substituted as each is read, once.
    if (entry.IsMap())
      value = withVariables(entry.begin()->second, reader, context,
                            command->kind != Kind::runFlow && command->kind != Kind::repeat);
    FlowStep step;
    // Counts within this list, so numbering starts again at 1 in nested commands.
    step.number = i + 1;
    step.kind = command->kind;
    readCommand(step, name, value, reader, depth, context);
    // Only the summary is made one line; `target` keeps the text to type as it was given.
    step.text = oneLine(step.text);
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace

// Tells this dialect by its first document, a map with `appId`. It leans towards yes when the flow
// is incomplete, so that parseFlowDialect gets to say what is missing.
bool isFlowDialect(const std::string& text) {
  try {
    const auto documents = YAML::LoadAll(text);
    if (documents.empty() || !documents[0].IsMap() || !documents[0]["appId"]) return false;
    // A config alone is this dialect's flow without its commands, not the other format's.
    if (documents.size() == 1) return !documents[0]["steps"];
    // A null second document is a --- with nothing after it: a flow without commands.
    return documents.size() == 2 && (documents[1].IsSequence() || documents[1].IsNull());
  } catch (const YAML::Exception&) {
    // Read as this dialect, so that the error says what such a flow needs.
    std::istringstream lines(text);
    std::string line;
    // The text did not parse, so a line starting with "appId:" has to do as the sign. An indented
    // one does not count.
    while (std::getline(lines, line))
      if (line.starts_with("appId:")) return true;
    return false;
  }
}

// Variables and files have to be set up in the Reader before commandsOf runs, since commands are
// filled in as they are read. `file` matters for its folder and for noticing a flow that runs
// itself; its text is passed in separately.
Flow parseFlowDialect(const std::string& text, const fs::path& file,
                      const Flow::Environment& environment) {
  const auto documents = documentsOf(text, true);
  if (documents.size() != 2)
    failFlow(std::string("has its config but no commands; ") + kSeparatorHint);
  const YAML::Node& config = documents.at(0);
  Flow flow;
  // Drops the default "flow", so that an empty name on return shows the config gave none.
  flow.name.clear();
  flow.stepWord = "command";
  Reader reader;
  reader.files.push_back(file);
  const StepContext configContext("config");
  // The dialect's hooks and other keys are refused with what the config does take.
  for (const auto& entry : config) {
    const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
    if (key != "appId" && key != "name" && key != "tags" && key != "env" && key != "carrier")
      configContext.fail("has " + quoted(oneLine(key)) +
                         ", which it does not take: it takes appId, name, tags, env and carrier");
  }
  const auto keys =
      keysOf(config, {"appId", "name", "tags", "env", "carrier"}, configContext, "the config");
  if (keys.count("name"))
    flow.name = oneLine(nonEmptyText(config["name"], configContext, "a name"));
  if (keys.count("tags")) {
    const auto tags = config["tags"];
    if (!tags.IsSequence()) configContext.fail("needs its tags as a list");
    for (const auto& tag : tags) flow.tags.push_back(scalarText(tag, configContext, "each tag"));
  }
  // What the command line gives wins over what the flow says.
  reader.commandLine = environment;
  reader.environment = environment;
  if (keys.count("env")) addEnvironment(config["env"], reader, configContext, "its env");
  if (keys.count("carrier")) {
    // Only its shape is checked here, and the map is passed on as it stands.
    if (!config["carrier"].IsMap()) configContext.fail("needs \"carrier\" as a map");
    flow.carrier = config["carrier"];
  }

  // Turns an empty second document into an empty list, so a flow without commands gives no steps
  // rather than an error.
  const YAML::Node list =
      documents.at(1).IsNull() ? YAML::Node(YAML::NodeType::Sequence) : documents[1];
  flow.steps = commandsOf(list, reader, 0, "");

  // The app launches once per flow, before its first command: launchApp and clearState belong at
  // the start, and stopApp at the end, where it ends the run like exit.
  for (std::size_t i = 0; i < flow.steps.size(); ++i) {
    const FlowStep& step = flow.steps[i];
    const StepContext context("command " + std::to_string(i + 1));
    // True for the first command, as there is nothing before it. In launchApp, clearState, tapOn,
    // launchApp the second passes, but the fourth is refused because of the tapOn.
    const bool atStart = std::all_of(
        flow.steps.begin(), flow.steps.begin() + i,
        [](const FlowStep& s) { return s.kind == Kind::launchApp || s.kind == Kind::clearState; });
    if ((step.kind == Kind::launchApp || step.kind == Kind::clearState) && !atStart)
      context.fail("(" + std::string(step.kind == Kind::launchApp ? "launchApp" : "clearState") +
                   ") comes after other commands: the app launches once a flow, before its first "
                   "command, so a relaunch is a flow of its own");
    if (step.kind == Kind::stopApp && i + 1 != flow.steps.size())
      context.fail("(stopApp) is not the last command, which stopApp must be");
    if (step.kind == Kind::launchApp) {
      // One launchApp or clearState that asks for an empty container is enough; a later launchApp
      // without it does not take that back.
      flow.clearStateAtLaunch = flow.clearStateAtLaunch || step.clearState;
      // When several launchApp commands give the same argument, the last value stays.
      for (const auto& [name, value] : step.arguments) flow.launchArguments[name] = value;
    }
    if (step.kind == Kind::clearState) flow.clearStateAtLaunch = true;
  }
  return flow;
}

}  // namespace orvanta
