#pragma once
// Keeps a script within a memory cap. JavaScriptCore offers no cap of its own here (its heap
// options only pace the collector) and ends the process when the machine runs out, so the
// process's resident memory is sampled on a thread of its own; past the cap the watch says so
// once, and the run is ended from outside the engine. Nothing is asked of the engine: an
// execution time limit would make it read the thread's CPU clock, a system call, at every entry,
// every promise reaction included.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace orvanta {

class ScriptMemoryWatch {
 public:
  explicit ScriptMemoryWatch(std::size_t limitBytes) : limitBytes_(limitBytes) {}
  ~ScriptMemoryWatch() { stop(); }
  ScriptMemoryWatch(const ScriptMemoryWatch&) = delete;
  ScriptMemoryWatch& operator=(const ScriptMemoryWatch&) = delete;

  // Starts sampling. `passed` runs once, on the watch's thread, the first time the cap is
  // passed. Once.
  void start(std::function<void()> passed);
  // Stops sampling; `passed` has returned if it had begun. Idempotent.
  void stop();
  // Asks the watch to stop and returns at once, for a process about to end: the watch must then
  // live until the process ends, or be stopped again before it goes.
  void stopSoon();
  // Whether the cap has been passed. Once true it stays true. Any thread.
  bool exceeded() const { return exceeded_.load(std::memory_order_relaxed); }
  std::size_t limitBytes() const { return limitBytes_; }

  // How long to wait before the next look, with `residentBytes` in use: the time the fastest
  // growing script would take to fill what is left below the cap, within bounds.
  static double lookAfterSeconds(std::size_t residentBytes, std::size_t limitBytes);

 private:
  static std::size_t residentBytes();

  const std::size_t limitBytes_;
  std::atomic<bool> exceeded_{false};
  std::mutex mutex_;  // guards stopping_
  std::condition_variable stoppingChanged_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orvanta
