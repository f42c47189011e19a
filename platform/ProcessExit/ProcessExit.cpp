#include "ProcessExit/ProcessExit.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define ORVANTA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTA_LEAK_CHECK 1
#endif
#endif
#ifdef ORVANTA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// How long the main thread has to begin the orderly end of a run that is already past its bounds.
constexpr auto kPickUp = std::chrono::milliseconds(250);

// Never destroyed: the deadline's thread reads it while the rest of the process goes on, and the
// process never unwinds its statics anyway.
struct ExitState {
  std::mutex mutex;  // guards pickedUp and hook
  std::condition_variable pickedUpChanged;
  bool pickedUp = false;
  std::function<void(ProcessEndCause, int)> hook;
};
ExitState& state() {
  static auto* s = new ExitState();
  return *s;
}

std::atomic<long long> deadlineMilliseconds{-1};  // -1: not enabled
std::atomic<bool> exiting{false};

void callHook(ProcessEndCause cause, int status) {
  std::function<void(ProcessEndCause, int)> hook;
  {
    std::lock_guard lock(state().mutex);
    hook = state().hook;
  }
  if (hook) hook(cause, status);
}

void endWithoutOrderlyEnd(int status, const char* line) {
  std::fprintf(stderr, "Orvanta: %s\n", line);
  callHook(ProcessEndCause::deadline, status);
  endProcessNow(status);
}

}  // namespace

void enableProcessExitDeadline(std::chrono::milliseconds deadline) {
  deadlineMilliseconds = deadline.count();
}

bool processIsExiting() {
  return exiting.load(std::memory_order_relaxed);
}

void beginProcessExit(int status, ProcessEndCause cause) {
  if (cause == ProcessEndCause::timeout || cause == ProcessEndCause::memoryCap)
    callHook(cause, status);
  const long long milliseconds = deadlineMilliseconds.load();
  if (milliseconds < 0 || exiting.exchange(true)) return;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(milliseconds);
  const auto pickUpBy = cause == ProcessEndCause::requested ? deadline : start + kPickUp;
  // It waits holding nothing that the rest of the process could destroy under it.
  std::thread([status, deadline, pickUpBy] {
    {
      std::unique_lock lock(state().mutex);
      if (!state().pickedUpChanged.wait_until(lock, pickUpBy, [] { return state().pickedUp; })) {
        lock.unlock();
        endWithoutOrderlyEnd(status, "the main thread did not respond; ending without it");
      }
    }
    std::this_thread::sleep_until(deadline);
    endWithoutOrderlyEnd(status, "native work did not stop in time; ending without it");
  }).detach();
}

void processExitPickedUp() {
  {
    std::lock_guard lock(state().mutex);
    state().pickedUp = true;
  }
  state().pickedUpChanged.notify_all();
}

void setProcessEndHook(std::function<void(ProcessEndCause cause, int status)> hook) {
  std::lock_guard lock(state().mutex);
  state().hook = std::move(hook);
}

void finishProcessExit(int status) {
  if (deadlineMilliseconds.load() < 0) return;
#ifdef ORVANTA_LEAK_CHECK
  // The leak check would have run among the exit handlers that are skipped here.
  __lsan_do_leak_check();
#endif
  endProcessNow(status);
}

void endProcessNow(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}
