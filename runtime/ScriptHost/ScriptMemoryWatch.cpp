#include "ScriptHost/ScriptMemoryWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "ScriptHost/JSPrivateAPI.h"

namespace orvanta {

namespace {

// Faster than a script fills new memory here (arrays filled in a loop grow the process by about
// 1 to 2 GiB a second), so a run is looked at before it can pass the cap by much.
constexpr double kFastestGrowthBytesPerSecond = double(std::size_t{4} << 30);
constexpr double kShortestLookSeconds = 0.01;
constexpr double kLongestLookSeconds = 0.5;
constexpr auto kBetweenChecks = std::chrono::milliseconds(10);

}  // namespace

double ScriptMemoryWatch::lookAfterSeconds(std::size_t residentBytes, std::size_t limitBytes) {
  const double left = residentBytes < limitBytes ? double(limitBytes - residentBytes) : 0.0;
  return std::clamp(left / kFastestGrowthBytesPerSecond, kShortestLookSeconds,
                    kLongestLookSeconds);
}

void ScriptMemoryWatch::attach(JSGlobalContextRef ctx) {
  group_ = JSContextGetGroup(ctx);
  look();
}

bool ScriptMemoryWatch::onLongRun(JSContextRef, void* self) {
  auto& watch = *static_cast<ScriptMemoryWatch*>(self);
  // The limit is spent once it is called: look() sets the next one unless the cap is passed.
  watch.armedSeconds_ = 0;
  watch.look();
  return watch.exceeded_;
}

bool ScriptMemoryWatch::exceeded() {
  if (exceeded_) return true;
  if (std::chrono::steady_clock::now() - lastCheck_ >= kBetweenChecks) look();
  return exceeded_;
}

void ScriptMemoryWatch::look() {
  lastCheck_ = std::chrono::steady_clock::now();
  const std::size_t resident = residentBytes();
  if (resident > limitBytes_) {
    exceeded_ = true;
    return;
  }
  const double seconds = lookAfterSeconds(resident, limitBytes_);
  // Set again only when it changes by half or more: setting it is a call into the engine.
  if (armedSeconds_ == 0 || seconds < armedSeconds_ / 2 || seconds > armedSeconds_ * 2)
    arm(seconds);
}

void ScriptMemoryWatch::arm(double seconds) {
  if (!group_) return;
  armedSeconds_ = seconds;
  JSContextGroupSetExecutionTimeLimit(group_, seconds, &ScriptMemoryWatch::onLongRun, this);
}

std::size_t ScriptMemoryWatch::residentBytes() const {
  // /proc/self/statm: total and resident size, in pages. Unreadable, it counts as nothing.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  char* end = nullptr;
  std::strtoull(text, &end, 10);
  const unsigned long long pages = std::strtoull(end, nullptr, 10);
  return static_cast<std::size_t>(pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE)));
}

}  // namespace orvanta
