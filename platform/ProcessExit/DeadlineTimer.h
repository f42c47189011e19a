#pragma once
// A deadline kept on a thread of its own, so that a main thread that is busy or blocked cannot
// hold it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class DeadlineTimer {
 public:
  // Calls `fire` on the timer's thread once `delay` has passed, unless destroyed before.
  DeadlineTimer(std::chrono::steady_clock::duration delay, std::function<void()> fire);
  // Cancels the timer, and waits for a `fire` that has already begun.
  ~DeadlineTimer();
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

 private:
  std::mutex mutex_;  // guards cancelled_
  std::condition_variable cancelledChanged_;
  bool cancelled_ = false;
  std::thread thread_;
};
