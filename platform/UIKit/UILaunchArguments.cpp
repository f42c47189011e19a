/*
 * Turns the command line into a UILaunchArguments value, or throws Error at the first thing wrong
 * with it. A single table of options drives the parser, the test for flags and the first part of
 * the help text. parse scans the whole line for help and version, then walks it again, looks up
 * each option in the table, collects its value and converts it in a switch. Nothing is kept
 * between calls.
 */
#include "UIKit/UILaunchArguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

namespace {

using Error = UILaunchArguments::Error;

// Ties a row of the table to its case in parse and stands for the option in the set of those
// already seen. A new option needs an enumerator, a row and a case.
enum class Option {
  bundle,
  flow,
  screenshots,
  report,
  dataDir,
  screen,
  openURL,
  timeout,
  verbose,
  allowScriptErrors,
};

// The name includes its dashes, since parse and isFlag compare it with the argument's text as it
// stands.
struct OptionName {
  std::string_view name;
  Option option;
  const char* value;  // null for an option that takes none
  const char* help;
};

// The help text lists the rows in this order. A null value does two jobs: parse then refuses
// "--verbose=1", and isFlag answers true.
constexpr OptionName options[] = {
    {"--bundle", Option::bundle, "PATH", "run this bundle instead of the package's own"},
    {"--data-dir", Option::dataDir, "DIR", "the app's data container"},
    {"--screen", Option::screen, "WxH[@S]", "device profile (default 390x844@3)"},
    {"--open-url", Option::openURL, "URL", "launch with this URL, then deliver it as a URL open"},
    {"--timeout", Option::timeout, "SECONDS", "end the run with an error if it has not ended"},
    {"--verbose", Option::verbose, nullptr, "the shell's diagnostics on standard error"},
    {"--flow", Option::flow, "PATH", "the simulated user's flow"},
    {"--report", Option::report, "PATH", "a JUnit XML report of the flow"},
    {"--screenshots", Option::screenshots, "DIR", "where the flow's screenshots go"},
    {"--allow-script-errors", Option::allowScriptErrors, nullptr,
     "script errors are printed but do not fail the flow"},
};

// The whole text as a number, or nothing.
template <class Number>
std::optional<Number> wholeNumber(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it can't use, so "12a" ends early and is refused, as
  // are a leading space and a number out of range.
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

// For "390x844@3" the first "x" splits off "390", and the "@" splits "844@3" into the height "844"
// and the scale "3". A second "x" stays in the height, which then fails as a number.
std::optional<UILaunchArguments::Screen> parseScreen(std::string_view text) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(x + 1);
  std::string_view scaleText;
  const auto at = rest.find('@');
  if (at != std::string_view::npos) {
    scaleText = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  auto inPoints = [](std::optional<int> n) {
    return n && *n >= 1 && *n <= UILaunchArguments::maximumScreenPoints;
  };
  const auto width = wholeNumber<int>(text.substr(0, x));
  const auto height = wholeNumber<int>(rest);
  if (!inPoints(width) || !inPoints(height)) return std::nullopt;
  UILaunchArguments::Screen screen{static_cast<CGFloat>(*width), static_cast<CGFloat>(*height), {}};
  // A missing "@" leaves the scale unset, but "390x844@" goes on with an empty scale text and is
  // refused.
  if (at == std::string_view::npos) return screen;
  const auto scale = wholeNumber<int>(scaleText);
  if (!scale || *scale < 1 || *scale > UILaunchArguments::maximumScreenScale) return std::nullopt;
  screen.scale = *scale;
  return screen;
}

}  // namespace

std::string UILaunchArguments::helpText() {
  std::string text =
      "Usage: Orvanta [OPTION]...\n"
      "Runs the app's script bundle in the shell; with --flow, a simulated user drives it.\n\n";
  for (const auto& option : options) {
    std::string left = "  " + std::string(option.name);
    if (option.value) left += std::string(" ") + option.value;
    // Pads to 30 columns, where the handwritten lines below start their descriptions too; a longer
    // left side would still get two spaces.
    left.resize(std::max<std::size_t>(left.size() + 2, 30), ' ');
    text += left + option.help + "\n";
  }
  // These lines don't come from the table, so they must be kept up to date by hand. parse handles
  // -e, --help and --version outside the table as well.
  text += "  -e NAME=VALUE               a value for ${NAME} in flows; may be given again\n"
          "  --flow FOLDER, or --flow again, runs many flows, each in a process of its own:\n"
          "  --jobs N                    run N flows at once (default 1)\n"
          "  --shard-index I --shard-count N\n"
          "                              run only the I-th of N parts of the flows\n"
          "  --report-html PATH          one page of every flow's steps and screenshots\n"
          "  --help                      this text\n"
          "  --version                   the shell's version\n\n"
          "Exit status: the script's host.exit(code); 0 once a flow's steps have all passed; 1 for\n"
          "a failed step (a failed flow of many), a script error in a flow or a timeout; 2 for bad\n"
          "options, a flow that cannot be read or a bundle that cannot be run.\n"
          "Details: docs/command-line.md and docs/flows.md.\n";
  return text;
}

std::string UILaunchArguments::versionText() {
  return std::string("Orvanta ") + ORVANTA_VERSION + "\n";
}

// Looks for the exact name, so "--verbose=1" gives false. So does a name without a row, which
// means that false alone doesn't show that an option takes a value.
bool UILaunchArguments::isFlag(std::string_view name) {
  for (const auto& option : options)
    if (option.name == name) return option.value == nullptr;
  return false;
}

UILaunchArguments UILaunchArguments::parse(const std::vector<std::string>& arguments) {
  UILaunchArguments result;
  // This pass also looks at arguments that would be values, so "--bundle --help" asks for help. It
  // comes before any check, so mistakes elsewhere on the line don't stop the answer.
  for (size_t i = 1; i < arguments.size(); ++i) {
    result.help = result.help || arguments[i] == "--help";
    result.version = result.version || arguments[i] == "--version";
  }
  if (result.help || result.version) return result;
  std::set<Option> seen;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "-e") {
      // Takes the next argument even if it starts with dashes. When there is none, the empty pair
      // has no "=" and fails the check below.
      const std::string pair = i + 1 < arguments.size() ? arguments[++i] : std::string();
      const auto equals = pair.find('=');
      // The first "=" splits the pair, so "A=b=c" gives A the value "b=c". Testing equals > 0
      // first ensures that pair[0] is a character of the name.
      bool named = equals != std::string::npos && equals > 0 &&
                   !std::isdigit(static_cast<unsigned char>(pair[0]));
      for (std::size_t k = 0; named && k < equals; ++k)
        named = std::isalnum(static_cast<unsigned char>(pair[k])) || pair[k] == '_';
      if (!named) throw Error("option -e takes NAME=VALUE, a name of letters, digits and _");
      // A repeated name takes the later value, and "A=" stores an empty one.
      result.flowEnvironment[pair.substr(0, equals)] = pair.substr(equals + 1);
      continue;
    }
    if (!argument.starts_with("--"))
      throw Error("unexpected argument at position " + std::to_string(i) +
                  "; options start with --");
    const auto equals = argument.find('=');
    // Without "=", equals is npos and substr yields the whole argument.
    const std::string_view name = argument.substr(0, equals);
    const OptionName* known = nullptr;
    for (const auto& candidate : options)
      if (candidate.name == name) known = &candidate;
    if (!known) throw Error("unknown option " + std::string(name));
    if (!seen.insert(known->option).second)
      throw Error("option " + std::string(name) + " is given more than once");

    std::string value;
    const bool takesValue = known->value != nullptr;
    if (!takesValue) {
      if (equals != std::string_view::npos)
        throw Error("option " + std::string(name) + " takes no value");
    } else if (equals != std::string_view::npos) {
      // This form accepts a value that starts with "--", which the next-argument form below leaves
      // to be read as an option.
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
      value = arguments[++i];
    }
    // Catches "--bundle=", an empty next argument, and an option that ends the line or is followed
    // by another option.
    if (takesValue && value.empty()) throw Error("option " + std::string(name) + " needs a value");

    switch (known->option) {
      case Option::bundle:
        result.bundle = value;
        break;
      case Option::flow:
        result.flow = value;
        break;
      case Option::screenshots:
        result.screenshots = value;
        break;
      case Option::report:
        result.report = value;
        break;
      case Option::dataDir:
        result.dataDir = value;
        break;
      case Option::screen:
        result.screen = parseScreen(value);
        if (!result.screen)
          throw Error(
              "option --screen takes WIDTHxHEIGHT or WIDTHxHEIGHT@SCALE in whole points "
              "up to " +
              std::to_string(maximumScreenPoints) + " and a scale from 1 to " +
              std::to_string(maximumScreenScale) + ", such as 390x844@3");
        break;
      case Option::openURL:
        result.openURL = NSURL::URLWithString(value);
        if (!result.openURL)
          throw Error("option --open-url takes an absolute URL, such as orvanta://profile");
        break;
      case Option::timeout: {
        const auto seconds = wholeNumber<double>(value);
        // from_chars also reads "nan", which would slip through both comparisons because they are
        // false for it; isfinite stops it. Fractions such as 0.5 are fine.
        if (!seconds || !std::isfinite(*seconds) || *seconds <= 0 ||
            *seconds > maximumTimeoutSeconds)
          throw Error("option --timeout takes a number of seconds above 0 and at most 1000000");
        result.timeoutSeconds = *seconds;
        break;
      }
      case Option::verbose:
        result.verbose = true;
        break;
      case Option::allowScriptErrors:
        result.allowScriptErrors = true;
        break;
    }
  }
  return result;
}
