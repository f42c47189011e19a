#pragma once
// The process's launch arguments, recorded once by the application's entry.

#include <optional>
#include <string>
#include <vector>

class NSProcessInfo {
 public:
  static NSProcessInfo& processInfo();
  void setArguments(std::vector<std::string> arguments);
  const std::vector<std::string>& arguments() const { return arguments_; }
  // The value after "--name" (or in "--name=value"); absent when the option is not given.
  std::optional<std::string> valueOfOption(const std::string& name) const;
  bool hasFlag(const std::string& name) const;

 private:
  std::vector<std::string> arguments_;
};
