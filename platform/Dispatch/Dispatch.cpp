#include "Dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

thread_local const DispatchQueue* currentQueue = nullptr;
std::atomic<std::thread::id> mainThreadId{std::this_thread::get_id()};
std::atomic<bool> mainStopRequested{false};

bool laterThan(const auto& a, const auto& b) {
  return a.due != b.due ? a.due > b.due : a.order > b.order;
}

struct CurrentQueueScope {
  const DispatchQueue* saved;
  explicit CurrentQueueScope(const DispatchQueue* q) : saved(currentQueue) { currentQueue = q; }
  ~CurrentQueueScope() { currentQueue = saved; }
};

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label, DispatchQoS qos) {
  std::shared_ptr<DispatchQueue> queue(new DispatchQueue(std::move(label), qos, false));
  queue->worker_ = std::thread([raw = queue.get()] { raw->workerLoop(); });
  return queue;
}

const std::shared_ptr<DispatchQueue>& DispatchQueue::main() {
  // Never destroyed: threads that outlive main() (an SDK's, a module queue's) may still post to
  // it while the process exits.
  static const auto* queue = new std::shared_ptr<DispatchQueue>(
      new DispatchQueue("com.apple.main-thread", DispatchQoS::userInteractive, true));
  return *queue;
}

DispatchQueue::DispatchQueue(std::string label, DispatchQoS qos, bool isMain)
    : label_(std::move(label)), qos_(qos), isMain_(isMain) {}

DispatchQueue::~DispatchQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (!worker_.joinable()) return;
  // The last reference may be dropped by work running on the queue itself.
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();
  } else {
    worker_.join();
  }
}

bool DispatchQueue::isCurrent() const {
  if (isMain_) return RunLoop::isMainThread();
  return currentQueue == this;
}

void DispatchQueue::async(Work work) {
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(work));
    hasReady_.store(true, std::memory_order_release);
  }
  cv_.notify_one();
}

void DispatchQueue::asyncAfter(Clock::duration delay, Work work) {
  {
    std::lock_guard lock(mutex_);
    delayed_.push_back({Clock::now() + delay, nextOrder_++, std::move(work)});
    std::push_heap(delayed_.begin(), delayed_.end(),
                   [](const Delayed& a, const Delayed& b) { return laterThan(a, b); });
  }
  cv_.notify_one();
}

void DispatchQueue::sync(const Work& work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;
  std::exception_ptr failure;
  async([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(doneMutex);
    done = true;
    doneCv.notify_one();
  });
  std::unique_lock lock(doneMutex);
  doneCv.wait(lock, [&] { return done; });
  if (failure) std::rethrow_exception(failure);
}

bool DispatchQueue::popDue(Work& out, Clock::time_point& nextDue) {
  // Called with mutex_ held. Delayed work that has fallen due joins the ready work in due order.
  const auto now = Clock::now();
  auto cmp = [](const Delayed& a, const Delayed& b) { return laterThan(a, b); };
  while (!delayed_.empty() && delayed_.front().due <= now) {
    std::pop_heap(delayed_.begin(), delayed_.end(), cmp);
    ready_.push_back(std::move(delayed_.back().work));
    delayed_.pop_back();
  }
  nextDue = delayed_.empty() ? Clock::time_point::max() : delayed_.front().due;
  if (ready_.empty()) return false;
  out = std::move(ready_.front());
  ready_.pop_front();
  hasReady_.store(!ready_.empty(), std::memory_order_relaxed);
  return true;
}

DispatchQueue::Clock::time_point DispatchQueue::drainDue() {
  CurrentQueueScope scope(this);
  Clock::time_point nextDue;
  for (;;) {
    Work work;
    {
      std::lock_guard lock(mutex_);
      if (!popDue(work, nextDue)) return nextDue;
    }
    work();
  }
}

void DispatchQueue::spinForWork(Clock::time_point until) const {
  constexpr auto spin = std::chrono::microseconds(50);
  const auto end = std::min(until, Clock::now() + spin);
  while (!hasReady_.load(std::memory_order_acquire) && Clock::now() < end) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

void DispatchQueue::waitForWork(Clock::time_point until) {
  spinForWork(until);
  std::unique_lock lock(mutex_);
  auto hasWork = [&] {
    return stopping_ || !ready_.empty() ||
           (!delayed_.empty() && delayed_.front().due <= Clock::now());
  };
  if (until == Clock::time_point::max()) {
    cv_.wait(lock, [&] { return hasWork() || (isMain_ && mainStopRequested.load()); });
  } else {
    cv_.wait_until(lock, until, [&] { return hasWork() || (isMain_ && mainStopRequested.load()); });
  }
}

void DispatchQueue::wake() {
  { std::lock_guard lock(mutex_); }
  cv_.notify_all();
}

void DispatchQueue::workerLoop() {
  CurrentQueueScope scope(this);
  for (;;) {
    Work work;
    Clock::time_point nextDue;
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        if (popDue(work, nextDue)) break;
        if (stopping_) return;
        lock.unlock();
        spinForWork(nextDue);
        lock.lock();
        if (popDue(work, nextDue)) break;
        if (stopping_) return;
        if (nextDue == Clock::time_point::max()) {
          cv_.wait(lock);
        } else {
          cv_.wait_until(lock, nextDue);
        }
      }
    }
    work();
  }
}

void RunLoop::adoptCurrentThreadAsMain() {
  mainThreadId = std::this_thread::get_id();
}

bool RunLoop::isMainThread() {
  return mainThreadId.load() == std::this_thread::get_id();
}

void RunLoop::run() {
  adoptCurrentThreadAsMain();
  mainStopRequested = false;
  const auto& queue = DispatchQueue::main();
  while (!mainStopRequested) {
    const auto nextDue = queue->drainDue();
    if (mainStopRequested) break;
    queue->waitForWork(nextDue);
  }
}

void RunLoop::stop() {
  mainStopRequested = true;
  DispatchQueue::main()->wake();
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  const auto deadline = DispatchQueue::Clock::now() + timeout;
  const auto& queue = DispatchQueue::main();
  // Short waits: the predicate may become true through work on other threads that posts nothing.
  constexpr auto slice = std::chrono::milliseconds(2);
  while (!predicate()) {
    const auto now = DispatchQueue::Clock::now();
    if (now >= deadline) return predicate();
    const auto nextDue = queue->drainDue();
    if (predicate()) return true;
    queue->waitForWork(std::min({nextDue, deadline, DispatchQueue::Clock::now() + slice}));
  }
  return true;
}

void dispatchAssertMainThread(const char* where) {
  if (RunLoop::isMainThread()) return;
  std::fprintf(stderr, "Main thread checker: %s must be used from the main thread only\n", where);
  std::abort();
}
