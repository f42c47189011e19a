#pragma once
// The process's launch arguments, recorded once by the application's entry. Nothing reads options
// from them again: UIApplicationMain parses them once and hands each layer its settings.

#include <string>
#include <vector>

class NSProcessInfo {
 public:
  static NSProcessInfo& processInfo();
  void setArguments(std::vector<std::string> arguments);
  const std::vector<std::string>& arguments() const { return arguments_; }

 private:
  std::vector<std::string> arguments_;
};
