#include "Dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

struct DispatchQueue::Core {
  explicit Core(bool isMain) : isMain(isMain) {}

  // Called with mutex held, `out` empty. Delayed work that has fallen due joins the ready work in
  // due order; then all ready work moves to `out`.
  bool popDue(std::deque<Work>& out, Clock::time_point& nextDue);
  // Runs the batch in order, without the lock. Work that throws leaves the rest queued.
  void runBatch(std::deque<Work>& batch);
  // Spins briefly before a thread blocks: a reply that arrives within microseconds (a module
  // answering the script) then costs no sleep and wake-up. A queue still marked busy meanwhile
  // stops spinning as soon as the main thread waits for the queues to be idle.
  void spinForWork(Clock::time_point until, bool stillBusy) const;
  // Unless the predicate holds, blocks on cv until woken or the deadline (if any) passes. Called
  // with mutex held, through `lock`; marks the thread as asleep meanwhile, so posters wake it.
  template <class Predicate>
  void sleep(std::unique_lock<std::mutex>& lock, Clock::time_point until, Predicate predicate);
  // After posting work that had to wake this queue's thread: remembered by the posting thread.
  static void noteWoken(const std::shared_ptr<Core>& core, unsigned seen);
  Clock::time_point drainDue();
  void waitForWork(Clock::time_point until);
  void workerLoop();
  // Called with mutex held.
  void markBusy();
  bool markIdle();  // true when the main run loop should be woken

  struct Delayed {
    Clock::time_point due;
    unsigned long long order;
    Work work;
  };

  const bool isMain;
  mutable std::mutex mutex;  // guards everything below
  std::condition_variable cv;
  std::deque<Work> ready;
  std::atomic<bool> hasReady{false};  // mirrors !ready.empty(), read without the lock
  std::vector<Delayed> delayed;       // a heap by (due, order)
  // A serial queue with work posted that it has not finished. Written under mutex; read without it
  // by a signal, which then needs the lock only to mark an idle queue busy.
  std::atomic<bool> busy{false};
  unsigned long long nextOrder = 0;
  bool stopping = false;
  bool workerStarted = false;  // a queue's thread starts with its first work
  bool borrowed = false;       // sync() runs work on the caller's thread; the worker waits
  // The thread that runs this queue is blocked on cv rather than spinning or working: only then
  // does posted work need a futex wake. Written under mutex.
  std::atomic<bool> sleeping{false};
  // How often that thread has come back from sleep: whoever woke it learns from this that it runs.
  std::atomic<unsigned> wakeups{0};
  std::function<void()> source;  // set once, before the first signal; then only read
  std::atomic<bool> sourceSignaled{false};
  std::atomic<bool> sourceQueued{false};  // a run of the source waits among the work
  bool hasWork() const {
    return hasReady.load(std::memory_order_acquire) ||
           sourceSignaled.load(std::memory_order_acquire);
  }

  // The last thread this thread had to wake, and when. A thread that wakes a sleeping one cannot
  // have its answer before that one is running again, which takes as long as a wake-up (up to a
  // few hundred microseconds on a busy or virtual machine): longer than the spin. Were the spin
  // timed from the post, the waker would sleep too, the answer would have to wake it in turn,
  // and the two would go on waking each other on every call from then on. Timed from the moment
  // the woken thread runs, one missed spin costs one slow call.
  struct WokenPeer {
    std::weak_ptr<Core> core;
    unsigned seen = 0;  // its wakeups when it was woken
    Clock::time_point at;
  };
  static thread_local WokenPeer woken;
};

thread_local DispatchQueue::Core::WokenPeer DispatchQueue::Core::woken;

namespace {

thread_local const void* currentCore = nullptr;  // the core whose work the thread runs
std::atomic<std::thread::id> mainThreadId{std::this_thread::get_id()};
std::atomic<bool> mainStopRequested{false};
// Serial queues (the main queue aside) that have work posted which they have not finished.
std::atomic<int> busySerialQueues{0};
std::atomic<bool> mainWaitsForIdleQueues{false};

bool laterThan(const auto& a, const auto& b) {
  return a.due != b.due ? a.due > b.due : a.order > b.order;
}

struct Observer {
  RunLoop::ObserverToken token;
  std::function<void()> work;
};
// Main thread only.
std::vector<Observer>& observers() {
  static std::vector<Observer> list;
  return list;
}
RunLoop::ObserverToken nextObserverToken = 1;

void runBeforeWaitingObservers() {
  if (observers().empty()) return;
  // A copy: an observer may add or remove observers, itself included.
  std::vector<RunLoop::ObserverToken> tokens;
  for (const auto& o : observers()) tokens.push_back(o.token);
  for (const auto token : tokens) {
    auto& list = observers();
    auto it =
        std::find_if(list.begin(), list.end(), [&](const Observer& o) { return o.token == token; });
    if (it == list.end()) continue;
    auto work = it->work;  // held for the call: the observer may remove itself
    work();
  }
}

struct CurrentQueueScope {
  const void* saved;
  explicit CurrentQueueScope(const void* core) : saved(currentCore) { currentCore = core; }
  ~CurrentQueueScope() { currentCore = saved; }
};

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label, DispatchQoS qos) {
  return std::shared_ptr<DispatchQueue>(new DispatchQueue(std::move(label), qos, false));
}

const std::shared_ptr<DispatchQueue>& DispatchQueue::main() {
  // Never destroyed: threads that outlive main() (an SDK's, a module queue's) may still post to
  // it while the process exits.
  static const auto* queue = new std::shared_ptr<DispatchQueue>(
      new DispatchQueue("com.apple.main-thread", DispatchQoS::userInteractive, true));
  return *queue;
}

DispatchQueue::DispatchQueue(std::string label, DispatchQoS qos, bool isMain)
    : label_(std::move(label)), qos_(qos), isMain_(isMain), core_(std::make_shared<Core>(isMain)) {}

DispatchQueue::~DispatchQueue() {
  bool wakeMain = false;
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
    wakeMain = core_->markIdle();
  }
  if (wakeMain) main()->async([] {});  // a turn, so the observers look again
  core_->cv.notify_all();
  if (!worker_.joinable()) return;
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();  // the worker owns the core and ends once the queued work has run
  } else {
    // Even an idle worker is waited for: what its thread holds (a library's per-thread state)
    // is released only as the thread ends.
    worker_.join();
  }
}

void DispatchQueue::startWorkerLocked() {
  if (isMain_ || core_->workerStarted) return;
  core_->workerStarted = true;
  worker_ = std::thread([core = core_] { core->workerLoop(); });
}

bool DispatchQueue::isCurrent() const {
  if (isMain_) return RunLoop::isMainThread();
  return currentCore == core_.get();
}

void DispatchQueue::Core::markBusy() {
  if (isMain || busy.load(std::memory_order_relaxed) || stopping) return;
  busy.store(true, std::memory_order_seq_cst);
  busySerialQueues.fetch_add(1);
}

bool DispatchQueue::Core::markIdle() {
  if (!busy.load(std::memory_order_relaxed)) return false;
  // A signal that found the queue busy left the marking to it: the queue stays busy for it.
  busy.store(false, std::memory_order_seq_cst);
  if (sourceSignaled.load(std::memory_order_seq_cst)) {
    busy.store(true, std::memory_order_relaxed);
    return false;
  }
  return busySerialQueues.fetch_sub(1) == 1 && mainWaitsForIdleQueues.exchange(false);
}

void DispatchQueue::async(Work work) {
  bool wake;
  unsigned seen = 0;
  {
    std::lock_guard lock(core_->mutex);
    // Busy from the moment of posting, not of running: the work is on its way already.
    core_->markBusy();
    core_->ready.push_back(std::move(work));
    core_->hasReady.store(true, std::memory_order_release);
    startWorkerLocked();
    // A thread that spins sees hasReady by itself.
    wake = core_->sleeping.load(std::memory_order_relaxed);
    if (wake) seen = core_->wakeups.load(std::memory_order_relaxed);
  }
  if (!wake) return;
  core_->cv.notify_one();
  Core::noteWoken(core_, seen);
}

void DispatchQueue::Core::noteWoken(const std::shared_ptr<Core>& core, unsigned seen) {
  woken.core = core;
  woken.seen = seen;
  woken.at = Clock::now();
}

void DispatchQueue::setSource(std::function<void()> handler) {
  std::lock_guard lock(core_->mutex);
  core_->source = std::move(handler);
  startWorkerLocked();
}

void DispatchQueue::signalSource() {
  auto& core = *core_;
  // Work posted before the signal and not yet taken runs first: the source then goes behind it as
  // ordinary work. Work posted at the same time has no order to keep.
  if (isMain_ || core.hasReady.load(std::memory_order_seq_cst)) {
    if (core.sourceQueued.exchange(true, std::memory_order_acq_rel)) return;
    async([core = core_] {
      core->sourceQueued.store(false, std::memory_order_release);
      core->source();
    });
    return;
  }
  // Set before `sleeping` and `busy` are read, as the worker sets those before it reads the flag:
  // one of the two sides sees the other.
  if (core.sourceSignaled.exchange(true, std::memory_order_seq_cst)) return;
  const bool idle = !core.busy.load(std::memory_order_seq_cst);
  if (!idle && !core.sleeping.load(std::memory_order_seq_cst)) return;
  bool wake;
  unsigned seen;
  {
    std::lock_guard lock(core.mutex);
    if (idle) core.markBusy();
    wake = core.sleeping.load(std::memory_order_relaxed);
    seen = core.wakeups.load(std::memory_order_relaxed);
  }
  if (!wake) return;
  core.cv.notify_one();
  Core::noteWoken(core_, seen);
}

void DispatchQueue::asyncAfter(Clock::duration delay, Work work) {
  bool wake;
  {
    std::lock_guard lock(core_->mutex);
    core_->delayed.push_back({Clock::now() + delay, core_->nextOrder++, std::move(work)});
    std::push_heap(core_->delayed.begin(), core_->delayed.end(),
                   [](const Core::Delayed& a, const Core::Delayed& b) { return laterThan(a, b); });
    startWorkerLocked();
    // The sleeper's deadline may now be too late; a spinning thread reads the heap on its own.
    wake = core_->sleeping.load(std::memory_order_relaxed);
  }
  if (wake) core_->cv.notify_one();
}

void DispatchQueue::sync(Work work) {
  if (isCurrent()) {
    work();
    return;
  }
  // A queue that has never had work has nothing to wait for: the work runs here, as the queue's
  // own, rather than on a thread started for it alone. Work that arrives meanwhile waits.
  bool borrow = false;
  if (!isMain_) {
    std::lock_guard lock(core_->mutex);
    borrow = !core_->workerStarted && !core_->borrowed;
    core_->borrowed = borrow;
    if (borrow) core_->markBusy();
  }
  if (borrow) {
    std::exception_ptr failure;
    {
      CurrentQueueScope scope(core_.get());
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
    }
    bool wakeMain;
    {
      std::lock_guard lock(core_->mutex);
      core_->borrowed = false;
      wakeMain = core_->ready.empty() && core_->markIdle();
    }
    if (wakeMain) main()->async([] {});  // a turn, so the observers look again
    core_->cv.notify_all();
    if (failure) std::rethrow_exception(failure);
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

bool DispatchQueue::Core::popDue(std::deque<Work>& out, Clock::time_point& nextDue) {
  if (!delayed.empty()) {
    const auto now = Clock::now();
    auto cmp = [](const Delayed& a, const Delayed& b) { return laterThan(a, b); };
    while (!delayed.empty() && delayed.front().due <= now) {
      std::pop_heap(delayed.begin(), delayed.end(), cmp);
      ready.push_back(std::move(delayed.back().work));
      delayed.pop_back();
    }
  }
  nextDue = delayed.empty() ? Clock::time_point::max() : delayed.front().due;
  if (ready.empty()) return false;
  // All that is ready, at once: the lock is taken once for a burst rather than once an item, so
  // a thread posting many calls and the one running them do not queue on each other's lock.
  out.swap(ready);
  hasReady.store(false, std::memory_order_relaxed);
  return true;
}

void DispatchQueue::Core::runBatch(std::deque<Work>& batch) {
  while (!batch.empty()) {
    Work work = std::move(batch.front());
    batch.pop_front();
    try {
      work();
    } catch (...) {
      // What the batch still holds was posted before anything posted since: it goes back first.
      std::lock_guard lock(mutex);
      for (auto& later : ready) batch.push_back(std::move(later));
      ready.swap(batch);
      hasReady.store(!ready.empty(), std::memory_order_relaxed);
      throw;
    }
  }
}

DispatchQueue::Clock::time_point DispatchQueue::drainDue() {
  return core_->drainDue();
}

DispatchQueue::Clock::time_point DispatchQueue::Core::drainDue() {
  CurrentQueueScope scope(this);
  Clock::time_point nextDue;
  std::deque<Work> batch;
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (!popDue(batch, nextDue)) return nextDue;
    }
    runBatch(batch);
  }
}

namespace {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void DispatchQueue::Core::spinForWork(Clock::time_point until, bool stillBusy) const {
  constexpr auto spin = std::chrono::microseconds(50);
  // A thread that never gets to run does not hold this one for longer than this.
  constexpr auto wakeUpAtMost = std::chrono::milliseconds(1);
  auto now = Clock::now();
  const auto goOn = [&] {
    return !hasWork() &&
           !(stillBusy && mainWaitsForIdleQueues.load(std::memory_order_relaxed));
  };
  if (auto peer = std::exchange(woken.core, {}).lock()) {
    const auto end = std::min(until, woken.at + wakeUpAtMost);
    // Past a wake-up's usual length the woken thread may be waiting for this very processor.
    const auto yieldFrom = woken.at + std::chrono::microseconds(250);
    while (peer->wakeups.load(std::memory_order_acquire) == woken.seen && goOn() &&
           (now = Clock::now()) < end) {
      if (now < yieldFrom) {
        cpuRelax();
      } else {
        std::this_thread::yield();
      }
    }
  }
  const auto end = std::min(until, now + spin);
  while (goOn() && Clock::now() < end) cpuRelax();
}

template <class Predicate>
void DispatchQueue::Core::sleep(std::unique_lock<std::mutex>& lock, Clock::time_point until,
                                Predicate predicate) {
  // Marked asleep before the predicate is read: a signal sets its flag before it reads this.
  sleeping.store(true, std::memory_order_seq_cst);
  if (predicate()) {
    sleeping.store(false, std::memory_order_relaxed);
    return;
  }
  // One wait, not a loop on the predicate: a post may have brought the deadline forward, so the
  // caller looks again after every wake-up.
  if (until == Clock::time_point::max()) {
    cv.wait(lock);
  } else {
    cv.wait_until(lock, until);
  }
  sleeping.store(false, std::memory_order_relaxed);
  wakeups.fetch_add(1, std::memory_order_release);
}

void DispatchQueue::waitForWork(Clock::time_point until) {
  core_->waitForWork(until);
}

void DispatchQueue::Core::waitForWork(Clock::time_point until) {
  spinForWork(until, false);
  // Work the spin saw is taken by the caller's drain, which locks anyway.
  if (hasReady.load(std::memory_order_acquire)) return;
  std::unique_lock lock(mutex);
  // Work posted since the caller looked (a timer a run-loop observer set) may fall due sooner.
  if (!delayed.empty()) until = std::min(until, delayed.front().due);
  sleep(lock, until, [&] {
    return stopping || !ready.empty() ||
           (!delayed.empty() && delayed.front().due <= Clock::now()) ||
           (isMain && mainStopRequested.load());
  });
}

void DispatchQueue::wake() {
  { std::lock_guard lock(core_->mutex); }
  core_->cv.notify_all();
}

void DispatchQueue::Core::workerLoop() {
  CurrentQueueScope scope(this);
  std::deque<Work> batch;
  bool signaled = false;
  for (;;) {
    Clock::time_point nextDue;
    {
      std::unique_lock lock(mutex);
      // Called with mutex held. The signal is taken before the work: work still waiting when the
      // source was signalled went behind it as work, so whatever is waiting now came after it.
      const auto take = [&] {
        signaled = sourceSignaled.exchange(false, std::memory_order_acquire);
        return popDue(batch, nextDue) || signaled;
      };
      for (;;) {
        cv.wait(lock, [&] { return !borrowed; });
        if (take()) break;
        if (stopping) return;
        // While it spins the queue stays busy, unless somebody waits for it to be idle: work that
        // arrives meanwhile then touches nothing that other threads share. Marking it idle and
        // busy again for each item was a shared counter moving between processors on every call.
        const bool stillBusy = !mainWaitsForIdleQueues.load(std::memory_order_relaxed);
        const bool wakeMain = !stillBusy && markIdle();
        lock.unlock();
        if (wakeMain) main()->async([] {});  // a turn, so the observers look again
        spinForWork(nextDue, stillBusy);
        lock.lock();
        if (borrowed) continue;
        if (take()) break;
        if (stopping) return;
        if (markIdle()) {
          lock.unlock();
          main()->async([] {});  // a turn, so the observers look again
          lock.lock();
          if (borrowed) continue;
          if (take()) break;
          if (stopping) return;
        }
        sleep(lock, nextDue, [&] {
          return borrowed || stopping || !ready.empty() ||
                 sourceSignaled.load(std::memory_order_seq_cst) ||
                 (!delayed.empty() && delayed.front().due <= Clock::now());
        });
      }
      markBusy();  // a timer that fell due
    }
    if (signaled) source();
    runBatch(batch);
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
    auto nextDue = queue->drainDue();
    if (mainStopRequested) break;
    runBeforeWaitingObservers();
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
    runBeforeWaitingObservers();
    if (predicate()) return true;
    queue->waitForWork(std::min({nextDue, deadline, DispatchQueue::Clock::now() + slice}));
  }
  return true;
}

RunLoop::ObserverToken RunLoop::addBeforeWaitingObserver(std::function<void()> observer) {
  dispatchAssertMainThread("RunLoop::addBeforeWaitingObserver");
  const auto token = nextObserverToken++;
  observers().push_back({token, std::move(observer)});
  return token;
}

void RunLoop::removeObserver(ObserverToken token) {
  dispatchAssertMainThread("RunLoop::removeObserver");
  std::erase_if(observers(), [&](const Observer& o) { return o.token == token; });
}

bool RunLoop::otherQueuesAreIdle() {
  dispatchAssertMainThread("RunLoop::otherQueuesAreIdle");
  // The flag goes up first, so a queue that goes idle meanwhile sees it and wakes the loop.
  mainWaitsForIdleQueues.store(true);
  if (busySerialQueues.load() != 0) return false;
  mainWaitsForIdleQueues.store(false);
  return true;
}

void dispatchAssertMainThread(const char* where) {
  if (RunLoop::isMainThread()) return;
  std::fprintf(stderr, "Main thread checker: %s must be used from the main thread only\n", where);
  std::abort();
}
