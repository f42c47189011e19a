#include "UIKit/UILaunchArguments.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

namespace {

using Error = UILaunchArguments::Error;

enum class Option { bundle, flow, screenshots, report, dataDir, screen, openURL, timeout, verbose };

struct OptionName {
  std::string_view name;
  Option option;
  bool takesValue;
};

constexpr OptionName options[] = {
    {"--bundle", Option::bundle, true},           {"--flow", Option::flow, true},
    {"--screenshots", Option::screenshots, true}, {"--report", Option::report, true},
    {"--data-dir", Option::dataDir, true},        {"--screen", Option::screen, true},
    {"--open-url", Option::openURL, true},        {"--timeout", Option::timeout, true},
    {"--verbose", Option::verbose, false},
};

// The whole text as a number, or nothing.
template <class Number>
std::optional<Number> wholeNumber(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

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
  if (at == std::string_view::npos) return screen;
  const auto scale = wholeNumber<int>(scaleText);
  if (!scale || *scale < 1 || *scale > UILaunchArguments::maximumScreenScale) return std::nullopt;
  screen.scale = *scale;
  return screen;
}

}  // namespace

UILaunchArguments UILaunchArguments::parse(const std::vector<std::string>& arguments) {
  UILaunchArguments result;
  std::set<Option> seen;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "-e") {
      const std::string pair = i + 1 < arguments.size() ? arguments[++i] : std::string();
      const auto equals = pair.find('=');
      bool named = equals != std::string::npos && equals > 0 &&
                   !std::isdigit(static_cast<unsigned char>(pair[0]));
      for (std::size_t k = 0; named && k < equals; ++k)
        named = std::isalnum(static_cast<unsigned char>(pair[k])) || pair[k] == '_';
      if (!named) throw Error("option -e takes NAME=VALUE, a name of letters, digits and _");
      result.flowEnvironment[pair.substr(0, equals)] = pair.substr(equals + 1);
      continue;
    }
    if (!argument.starts_with("--"))
      throw Error("unexpected argument at position " + std::to_string(i) +
                  "; options start with --");
    const auto equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const OptionName* known = nullptr;
    for (const auto& candidate : options)
      if (candidate.name == name) known = &candidate;
    if (!known) throw Error("unknown option " + std::string(name));
    if (!seen.insert(known->option).second)
      throw Error("option " + std::string(name) + " is given more than once");

    std::string value;
    if (!known->takesValue) {
      if (equals != std::string_view::npos)
        throw Error("option " + std::string(name) + " takes no value");
    } else if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
      value = arguments[++i];
    }
    if (known->takesValue && value.empty())
      throw Error("option " + std::string(name) + " needs a value");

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
        if (!seconds || !std::isfinite(*seconds) || *seconds <= 0 ||
            *seconds > maximumTimeoutSeconds)
          throw Error("option --timeout takes a number of seconds above 0 and at most 1000000");
        result.timeoutSeconds = *seconds;
        break;
      }
      case Option::verbose:
        result.verbose = true;
        break;
    }
  }
  return result;
}
