#pragma once
// The shell's command line, checked as a whole before anything starts. Options take their value
// as the next argument or after "=" ("--bundle PATH", "--bundle=PATH"); a next argument that
// starts with "--" is not taken as a value, so a forgotten value is reported, not swallowed.
// Each option may be given once, except -e NAME=VALUE, which gives a flow's ${NAME} its value.

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSURL.h"

struct UILaunchArguments {
  // --screen WxH[@S]: whole points, and a whole scale; without a scale the profile's stays.
  // Both are bounded so that a screenshot of the screen stays a sensible size.
  struct Screen {
    CGFloat width = 0;
    CGFloat height = 0;
    std::optional<CGFloat> scale;
    bool operator==(const Screen&) const = default;
  };
  static constexpr int maximumScreenPoints = 10000;
  static constexpr int maximumScreenScale = 4;
  static constexpr double maximumTimeoutSeconds = 1'000'000;

  std::optional<std::string> bundle;
  std::optional<std::string> flow;
  std::optional<std::string> screenshots;
  std::optional<std::string> report;
  std::optional<std::string> dataDir;
  std::optional<Screen> screen;
  std::shared_ptr<NSURL> openURL;
  std::optional<double> timeoutSeconds;
  bool verbose = false;
  // -e NAME=VALUE, each: values for ${NAME} in flows.
  std::map<std::string, std::string> flowEnvironment;
  bool allowScriptErrors = false;
  // --help or --version anywhere on the line: the rest is not read, and the run only answers.
  bool help = false;
  bool version = false;

  // A bad command line. The message is one line naming the option and what it takes; it does
  // not repeat the value given, which may be a URL with credentials in it.
  class Error : public std::invalid_argument {
   public:
    using std::invalid_argument::invalid_argument;
  };

  // Reads the arguments after the program name (arguments[0]). Throws Error.
  static UILaunchArguments parse(const std::vector<std::string>& arguments);
  // Whether the option (a name such as "--verbose") is one of the shell's that takes no value.
  static bool isFlag(std::string_view name);

  // What --help prints: how to run the shell and each option in a line.
  static std::string helpText();
  // What --version prints: "Orvanta 0.1.0".
  static std::string versionText();
};
