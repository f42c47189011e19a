#include "ScriptHost/ScriptMemoryWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "ScriptHost/JSPrivateAPI.h"

namespace orvanta {

namespace {

constexpr double kLongRunSeconds = 0.05;
constexpr auto kBetweenChecks = std::chrono::milliseconds(10);

}  // namespace

void ScriptMemoryWatch::attach(JSGlobalContextRef ctx) {
  JSContextGroupSetExecutionTimeLimit(JSContextGetGroup(ctx), kLongRunSeconds,
                                      &ScriptMemoryWatch::onLongRun, this);
}

bool ScriptMemoryWatch::onLongRun(JSContextRef ctx, void* self) {
  auto& watch = *static_cast<ScriptMemoryWatch*>(self);
  watch.lastCheck_ = std::chrono::steady_clock::now();
  if (watch.residentOverLimit()) {
    watch.exceeded_ = true;
    return true;
  }
  JSContextGroupSetExecutionTimeLimit(JSContextGetGroup(ctx), kLongRunSeconds,
                                      &ScriptMemoryWatch::onLongRun, self);
  return false;
}

bool ScriptMemoryWatch::exceeded() {
  if (exceeded_) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastCheck_ < kBetweenChecks) return false;
  lastCheck_ = now;
  exceeded_ = residentOverLimit();
  return exceeded_;
}

bool ScriptMemoryWatch::residentOverLimit() const {
  // /proc/self/statm: total and resident size, in pages.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  char* end = nullptr;
  std::strtoull(text, &end, 10);
  const unsigned long long pages = std::strtoull(end, nullptr, 10);
  return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE)) > limitBytes_;
}

}  // namespace orvanta
