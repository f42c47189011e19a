#include "ProcessExit/ProcessExit.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// Plain atomics with no destructor: the deadline thread may read them while exit() unwinds
// every other static object.
std::atomic<long long> deadlineMilliseconds{-1};  // -1: not enabled
std::atomic<bool> exiting{false};
std::atomic<bool> leftBehind{false};

}  // namespace

void enableProcessExitDeadline(std::chrono::milliseconds deadline) {
  deadlineMilliseconds = deadline.count();
}

bool processIsExiting() {
  return exiting.load(std::memory_order_relaxed);
}

void beginProcessExit(int status) {
  const long long milliseconds = deadlineMilliseconds.load();
  if (milliseconds < 0 || exiting.exchange(true)) return;
  // It sleeps holding no object that exit() could destroy under it.
  std::thread([status, milliseconds] {
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&remaining, &remaining) != 0) {
    }
    std::fprintf(stderr, "Orvanta: native work did not stop in time; ending without it\n");
    endProcessNow(status);
  }).detach();
}

void processLeftWorkBehind() {
  leftBehind = true;
}

void endProcessIfWorkWasLeftBehind(int status) {
  if (deadlineMilliseconds.load() >= 0 && leftBehind.load()) endProcessNow(status);
}

void endProcessNow(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}
