#include "ScriptHost/ScriptMemoryWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace orvanta {

namespace {

// Faster than a script fills new memory here (arrays filled in a loop grow the process by about
// 1 to 2 GiB a second), so the cap is not passed by much before a look sees it.
constexpr double kFastestGrowthBytesPerSecond = double(std::size_t{4} << 30);
constexpr double kShortestLookSeconds = 0.01;
constexpr double kLongestLookSeconds = 0.5;

}  // namespace

double ScriptMemoryWatch::lookAfterSeconds(std::size_t residentBytes, std::size_t limitBytes) {
  const double left = residentBytes < limitBytes ? double(limitBytes - residentBytes) : 0.0;
  return std::clamp(left / kFastestGrowthBytesPerSecond, kShortestLookSeconds,
                    kLongestLookSeconds);
}

void ScriptMemoryWatch::start(std::function<void()> passed) {
  if (thread_.joinable()) return;
  thread_ = std::thread([this, passed = std::move(passed)] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      const std::size_t resident = residentBytes();
      if (resident > limitBytes_) {
        exceeded_ = true;
        lock.unlock();
        if (passed) passed();
        return;
      }
      const auto wait = std::chrono::duration<double>(lookAfterSeconds(resident, limitBytes_));
      stoppingChanged_.wait_for(lock, wait, [this] { return stopping_; });
    }
  });
}

void ScriptMemoryWatch::stop() {
  stopSoon();
  if (thread_.joinable()) thread_.join();
}

void ScriptMemoryWatch::stopSoon() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stoppingChanged_.notify_all();
}

std::size_t ScriptMemoryWatch::residentBytes() {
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
