#include "Foundation/NSProcessInfo.h"

NSProcessInfo& NSProcessInfo::processInfo() {
  static NSProcessInfo info;
  return info;
}

void NSProcessInfo::setArguments(std::vector<std::string> arguments) {
  arguments_ = std::move(arguments);
}

std::optional<std::string> NSProcessInfo::valueOfOption(const std::string& name) const {
  for (size_t i = 1; i < arguments_.size(); ++i) {
    const std::string& a = arguments_[i];
    if (a == name && i + 1 < arguments_.size()) return arguments_[i + 1];
    if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=')
      return a.substr(name.size() + 1);
  }
  return std::nullopt;
}

bool NSProcessInfo::hasFlag(const std::string& name) const {
  for (size_t i = 1; i < arguments_.size(); ++i)
    if (arguments_[i] == name) return true;
  return false;
}
