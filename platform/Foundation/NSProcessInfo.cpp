/*
 * Holds the launch arguments in one process-wide object, without a lock.
 */
#include "Foundation/NSProcessInfo.h"

NSProcessInfo& NSProcessInfo::processInfo() {
  static NSProcessInfo info;
  return info;
}

void NSProcessInfo::setArguments(std::vector<std::string> arguments) {
  arguments_ = std::move(arguments);
}
