/*
 * Runs a callback on its own thread after a delay, unless destruction sets the shared flag and
 * wakes the wait first.
 */
#include "ProcessExit/DeadlineTimer.h"

DeadlineTimer::DeadlineTimer(std::chrono::steady_clock::duration delay,
                             std::function<void()> fire) {
  const auto due = std::chrono::steady_clock::now() + delay;
  thread_ = std::thread([this, due, fire = std::move(fire)] {
    {
      std::unique_lock lock(mutex_);
      if (cancelledChanged_.wait_until(lock, due, [this] { return cancelled_; })) return;
    }
    // The mutex is free here, so the destructor blocks only in join.
    if (fire) fire();
  });
}

DeadlineTimer::~DeadlineTimer() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  cancelledChanged_.notify_all();
  thread_.join();
}
