#pragma once
// Serial dispatch queues and the main queue. Each serial queue owns one worker thread, started
// when its first work arrives, so a queue that is never used costs no thread; the main queue is
// drained by the main thread's run loop (see RunLoop.h).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

enum class DispatchQoS { background, utility, defaultQoS, userInitiated, userInteractive };

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  // Work for a queue: any callable, copyable or not, so that work may own what only it should
  // hold (a call's promise). Called once. A small one (a module call's, a settlement's) is kept
  // in the work itself, so posting it allocates nothing that the running thread has to free.
  class Work {
   public:
    Work() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Work> &&
                                                std::is_invocable_v<std::decay_t<F>&>>>
    Work(F&& f) {
      using G = std::decay_t<F>;
      if constexpr (kInline<G>) {
        new (storage_) G(std::forward<F>(f));
        ops_ = &kInlineOps<G>;
      } else {
        new (storage_) G*(new G(std::forward<F>(f)));
        ops_ = &kHeapOps<G>;
      }
    }
    Work(Work&& other) noexcept : ops_(std::exchange(other.ops_, nullptr)) {
      if (ops_) ops_->move(other.storage_, storage_);
    }
    Work& operator=(Work&& other) noexcept {
      if (this != &other) {
        reset();
        ops_ = std::exchange(other.ops_, nullptr);
        if (ops_) ops_->move(other.storage_, storage_);
      }
      return *this;
    }
    ~Work() { reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    void operator()() { ops_->call(storage_); }

   private:
    static constexpr std::size_t kSize = 64;
    template <class G>
    static constexpr bool kInline = sizeof(G) <= kSize && alignof(G) <= alignof(std::max_align_t) &&
                                    std::is_nothrow_move_constructible_v<G>;
    struct Ops {
      void (*call)(void*);
      void (*move)(void* from, void* to);  // leaves `from` destroyed
      void (*destroy)(void*);
    };
    template <class T>
    static T& at(void* p) {
      return *std::launder(static_cast<T*>(p));
    }
    template <class G>
    static constexpr Ops kInlineOps{[](void* p) { at<G>(p)(); },
                                    [](void* from, void* to) {
                                      new (to) G(std::move(at<G>(from)));
                                      at<G>(from).~G();
                                    },
                                    [](void* p) { at<G>(p).~G(); }};
    template <class G>
    static constexpr Ops kHeapOps{[](void* p) { (*at<G*>(p))(); },
                                  [](void* from, void* to) { new (to) G*(at<G*>(from)); },
                                  [](void* p) { delete at<G*>(p); }};
    void reset() {
      if (ops_) std::exchange(ops_, nullptr)->destroy(storage_);
    }

    const Ops* ops_ = nullptr;
    alignas(std::max_align_t) unsigned char storage_[kSize];
  };
  using Clock = std::chrono::steady_clock;

  // A serial queue. Attributes other than serial are not offered: nothing here needs concurrency.
  static std::shared_ptr<DispatchQueue> make(std::string label,
                                             DispatchQoS qos = DispatchQoS::defaultQoS);
  static const std::shared_ptr<DispatchQueue>& main();

  // Stops the queue: work already queued still runs, delayed work that is not due is dropped.
  // Waits for the worker, unless called from the worker itself (work that let go of the last
  // reference), which then finishes the queued work and ends on its own.
  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  const std::string& label() const { return label_; }
  DispatchQoS qos() const { return qos_; }
  bool isMain() const { return isMain_; }
  // True when the calling thread is running work of this queue.
  bool isCurrent() const;

  void async(Work work);
  void asyncAfter(Clock::duration delay, Work work);
  // Runs the work on the queue and waits for it. Called from the queue itself it runs inline,
  // where the platform would deadlock; a stand-in that hangs helps no one.
  void sync(Work work);

  // A source, as a run loop has: one handler, set once before the first signal, that runs on the
  // queue once for any number of signals since it last ran, in order with the queue's work.
  // Signalling an idle queue that spins or works takes no lock and allocates nothing: the way for
  // a thread that hands another a stream of small results. Serial queues other than the main one.
  void setSource(std::function<void()> handler);
  void signalSource();

  // The main run loop's side: runs due work, returns when there is none left that is due.
  // Returns the time the next delayed work falls due, or Clock::time_point::max().
  Clock::time_point drainDue();
  // Wakes whoever waits for work on this queue (the worker, or the main run loop).
  void waitForWork(Clock::time_point until);
  void wake();

 private:
  // Everything the worker touches. The worker holds it until it has left its loop, so the queue
  // object may go at any time, even from work running on the queue.
  struct Core;

  DispatchQueue(std::string label, DispatchQoS qos, bool isMain);
  // Called with the core's mutex held.
  void startWorkerLocked();

  const std::string label_;
  const DispatchQoS qos_;
  const bool isMain_;
  const std::shared_ptr<Core> core_;
  std::thread worker_;  // started and set under the core's mutex
};

// The main thread's run loop: drains the main queue until stopped.
class RunLoop {
 public:
  // Runs the main queue on the calling thread until stop() is called. Marks the calling thread
  // as the main thread.
  static void run();
  static void stop();
  // Drains the main queue on the calling thread until the predicate holds or the timeout passes.
  // Returns the predicate's final value. Meant for tests and for shutdown.
  static bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);
  static bool isMainThread();
  // Declares the calling thread the main thread; done by run() and by test set-up.
  static void adoptCurrentThreadAsMain();

  // Observers run on the main thread each time the loop has drained the main queue and is about
  // to wait for more: the one moment when everything the main queue was asked to do is done, so
  // whoever waits for main-thread state to settle looks then rather than on a timer. Work an
  // observer posts is run before the loop waits. Main thread only; an observer may remove itself.
  using ObserverToken = unsigned long long;
  // Whether every serial queue other than the main queue has run all the work posted to it, so
  // that nothing more is on its way to the main queue unless a timer fires. When some has not,
  // the main run loop is given a turn (and its observers run again) once all have. Main thread
  // only.
  static bool otherQueuesAreIdle();
  static ObserverToken addBeforeWaitingObserver(std::function<void()> observer);
  static void removeObserver(ObserverToken token);
};

// Aborts with a clear message when not on the main thread, as the platform's main-thread checker.
void dispatchAssertMainThread(const char* where);
