/*
 * Decides whether a command line asks for many flows, sorts its options into the runner's own and
 * those passed on to each app process, and turns the named files and folders into an ordered list.
 * `wanted` only looks, while `parse` checks everything and throws on the first mistake. Both step
 * through the arguments with `read`, so they agree on which argument is an option and which is a
 * value. `flowFiles` and `shardOf` then work on the parsed values.
 */
#include "runner/FlowSuiteOptions.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

#include "UIKit/UILaunchArguments.h"

namespace orvanta {

namespace {

namespace fs = std::filesystem;
using Error = FlowSuiteOptions::Error;

// The option's name and its value, from "--name VALUE" or "--name=VALUE"; `i` moves past the value.
struct Given {
  // A view into the argument itself, so the argument list must outlive it.
  std::string_view name;
  std::optional<std::string> value;
};

// The app's own options, checked as each flow's process will check them, so that a mistake in
// them stops the run once, before any flow starts, instead of failing every flow.
void checkAppOptions(const std::vector<std::string>& passedOn) {
  // The first element stands in for the program's name.
  std::vector<std::string> arguments{"Orvanta"};
  arguments.insert(arguments.end(), passedOn.begin(), passedOn.end());
  try {
    (void)UILaunchArguments::parse(arguments);
  } catch (const UILaunchArguments::Error& error) {
    throw Error(error.what());
  }
}

Given read(const std::vector<std::string>& arguments, std::size_t& i) {
  const std::string_view argument = arguments[i];
  // Only the first equals sign separates: "--flow=a=b.yaml" has the value "a=b.yaml". In the
  // two-argument form a following argument that starts with "--" is never taken as the value, so
  // "--report --jobs 2" leaves --report without one and `needed` refuses it.
  const auto equals = argument.find('=');
  Given given{argument.substr(0, equals), std::nullopt};
  if (equals != std::string_view::npos)
    given.value = std::string(argument.substr(equals + 1));
  // The runner's own options all take a value; of the app's, the shell's table says.
  else if (!UILaunchArguments::isFlag(given.name) && i + 1 < arguments.size() &&
           !arguments[i + 1].starts_with("--"))
    given.value = arguments[++i];
  return given;
}

std::size_t count(std::string_view name, const std::optional<std::string>& value) {
  std::size_t number = 0;
  const std::string text = value.value_or("");
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must use up the whole text: "4x" stops early, "-1" and "+1" do not parse, and a
  // number too large for the type gives an error code. An absent value is treated like an empty
  // one.
  if (text.empty() || error != std::errc() || stop != text.data() + text.size() || number < 1 ||
      number > 1000)
    throw Error("option " + std::string(name) + " takes a whole number from 1 to 1000");
  return number;
}

std::string needed(std::string_view name, const std::optional<std::string>& value) {
  if (!value || value->empty()) throw Error("option " + std::string(name) + " needs a value");
  return *value;
}

// Applies to files found in a folder; a file named directly is taken whatever it is called. The
// extension's case matters, so "A.YAML" is left out.
bool isFlowFile(const fs::path& file) {
  const auto extension = file.extension();
  return (extension == ".yaml" || extension == ".yml") && file.filename() != "config.yaml" &&
         file.filename() != "config.yml";
}

}  // namespace

// True at the first sign of a suite: an option that only the suite has, a second --flow, or a
// --flow that names a folder. Options such as --report and --data-dir decide nothing, because a
// single app run takes them too.
bool FlowSuiteOptions::wanted(const std::vector<std::string>& arguments) {
  std::size_t flows = 0;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "-e") ++i;
    if (i >= arguments.size() || !arguments[i].starts_with("--")) continue;
    const Given given = read(arguments, i);
    if (given.name == "--jobs" || given.name == "--shard-index" || given.name == "--shard-count" ||
        given.name == "--report-html")
      return true;
    if (given.name != "--flow") continue;
    std::error_code ec;
    if (++flows > 1 || (given.value && fs::is_directory(*given.value, ec))) return true;
  }
  return false;
}

FlowSuiteOptions FlowSuiteOptions::parse(const std::vector<std::string>& arguments) {
  FlowSuiteOptions options;
  std::set<std::string, std::less<>> seen;
  // Kept apart from the numbers, which alone cannot show whether an option was given or holds its
  // default.
  bool shardIndexGiven = false, shardCountGiven = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    // `read` may move `i` on to a value; from here to `i` is the option as it was written, which
    // is what gets passed on.
    const std::size_t first = i;
    if (arguments[i] == "-e") {
      // Checked here as each flow's process checks it, since the flows are read with it here.
      const std::string pair = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
      checkAppOptions({"-e", pair});
      // Split at the first equals sign: "A=b=c" sets A to "b=c".
      const auto equals = pair.find('=');
      options.environment[pair.substr(0, equals)] = pair.substr(equals + 1);
      options.passedOn.insert(options.passedOn.end(), {"-e", pair});
      ++i;
      continue;
    }
    if (!arguments[i].starts_with("--"))
      throw Error("unexpected argument at position " + std::to_string(i) +
                  "; options start with --");
    const Given given = read(arguments, i);
    // Only --flow may repeat. Names are compared without their values, so "--jobs 2 --jobs=3" is
    // refused.
    if (given.name != "--flow" && !seen.emplace(given.name).second)
      throw Error("option " + std::string(given.name) + " is given more than once");
    if (given.name == "--flow") {
      options.flows.push_back(needed(given.name, given.value));
    } else if (given.name == "--jobs") {
      options.jobs = count(given.name, given.value);
    } else if (given.name == "--shard-index") {
      options.shardIndex = count(given.name, given.value);
      shardIndexGiven = true;
    } else if (given.name == "--shard-count") {
      options.shardCount = count(given.name, given.value);
      shardCountGiven = true;
    } else if (given.name == "--report") {
      options.report = needed(given.name, given.value);
    } else if (given.name == "--report-html") {
      options.reportHTML = needed(given.name, given.value);
    } else if (given.name == "--screenshots") {
      options.screenshots = needed(given.name, given.value);
    } else if (given.name == "--data-dir") {
      options.dataDir = needed(given.name, given.value);
    } else {
      // The app's own options are checked by each flow's process, which names what is wrong.
      options.passedOn.insert(options.passedOn.end(), arguments.begin() + first,
                              arguments.begin() + i + 1);
    }
  }
  if (options.flows.empty()) throw Error("option --flow is needed to run flows");
  // Checked once more as a whole, since the options passed on reach the app together.
  checkAppOptions(options.passedOn);
  if (shardIndexGiven != shardCountGiven)
    throw Error("options --shard-index and --shard-count go together");
  if (options.shardIndex > options.shardCount)
    throw Error("option --shard-index takes a number from 1 to the --shard-count");
  return options;
}

// Keeps the order in which the names were given and sorts only within each folder. A file named
// twice is listed twice.
std::vector<fs::path> flowFiles(const std::vector<std::string>& given) {
  std::vector<fs::path> files;
  for (const auto& name : given) {
    std::error_code ec;
    const fs::path path = fs::absolute(name, ec);
    if (!ec && fs::is_directory(path, ec)) {
      std::vector<fs::path> inFolder;
      // Looks at the folder's own entries and does not go down into subfolders.
      for (const auto& entry : fs::directory_iterator(path, ec))
        if (entry.is_regular_file(ec) && isFlowFile(entry.path())) inFolder.push_back(entry.path());
      if (inFolder.empty()) throw Error("--flow: " + name + " holds no *.yaml or *.yml flows");
      // The iterator's order is unspecified; sorting makes it repeatable, and the shards depend on
      // that.
      std::sort(inFolder.begin(), inFolder.end());
      files.insert(files.end(), inFolder.begin(), inFolder.end());
    } else if (!ec && fs::is_regular_file(path, ec)) {
      files.push_back(path);
    } else {
      throw Error("--flow: " + name + " is neither a flow file nor a folder of flows");
    }
  }
  return files;
}

// Deals the flows out in turn, so that the parts differ by at most one. With 7 flows and 3 shards,
// index 2 takes positions 1 and 4 counted from zero, the second and fifth flows. Both numbers must
// be at least 1, which `count` ensures for given options: a zero index would wrap around and a
// zero step would never advance.
std::vector<fs::path> shardOf(const std::vector<fs::path>& flows, std::size_t index,
                              std::size_t count) {
  std::vector<fs::path> part;
  for (std::size_t i = index - 1; i < flows.size(); i += count) part.push_back(flows[i]);
  return part;
}

}  // namespace orvanta
