#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include "Dispatch/Dispatch.h"

namespace {

using namespace std::chrono_literals;

TEST(DispatchQueue, RunsWorkSeriallyInOrderOffTheMainThread) {
  RunLoop::adoptCurrentThreadAsMain();
  auto queue = DispatchQueue::make("net.orvanta.test.serial", DispatchQoS::userInitiated);
  EXPECT_EQ(queue->label(), "net.orvanta.test.serial");
  EXPECT_EQ(queue->qos(), DispatchQoS::userInitiated);
  std::vector<int> order;  // touched only on the queue
  std::atomic<int> running{0}, overlap{0};
  for (int i = 0; i < 200; ++i)
    queue->async([&, i] {
      if (running.fetch_add(1) != 0) ++overlap;
      EXPECT_TRUE(queue->isCurrent());
      EXPECT_FALSE(RunLoop::isMainThread());
      order.push_back(i);
      running.fetch_sub(1);
    });
  std::vector<int> seen;
  queue->sync([&] { seen = order; });
  EXPECT_EQ(overlap, 0);
  ASSERT_EQ(seen.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
}

TEST(DispatchQueue, SyncFromItsOwnQueueRunsInlineInsteadOfDeadlocking) {
  auto queue = DispatchQueue::make("net.orvanta.test.reentrant");
  bool inner = false;
  queue->sync([&] { queue->sync([&] { inner = true; }); });
  EXPECT_TRUE(inner);
}

// A queue that has had no work runs a sync on the caller's thread rather than starting one; it
// is still the queue's work, and work sent meanwhile waits for it.
TEST(DispatchQueue, SyncOnAnUnusedQueueIsStillSerial) {
  auto queue = DispatchQueue::make("net.orvanta.test.borrowed");
  std::atomic<bool> inSync{false}, overlapped{false}, laterRan{false};
  std::promise<void> sent;
  std::thread sender;
  queue->sync([&] {
    EXPECT_TRUE(queue->isCurrent());
    inSync = true;
    sender = std::thread([&] {
      queue->async([&] {
        overlapped = inSync.load();
        laterRan = true;
      });
      sent.set_value();
    });
    sent.get_future().wait();
    std::this_thread::sleep_for(20ms);  // time for a worker that did not wait to run it
    inSync = false;
  });
  sender.join();
  queue->sync([] {});
  EXPECT_TRUE(laterRan);
  EXPECT_FALSE(overlapped);
}

TEST(DispatchQueue, DelayedWorkRunsWhenDueAndInDueOrder) {
  RunLoop::adoptCurrentThreadAsMain();
  std::vector<int> order;
  const auto start = DispatchQueue::Clock::now();
  DispatchQueue::main()->asyncAfter(30ms, [&] { order.push_back(2); });
  DispatchQueue::main()->asyncAfter(10ms, [&] { order.push_back(1); });
  DispatchQueue::main()->async([&] { order.push_back(0); });
  ASSERT_TRUE(RunLoop::runUntil([&] { return order.size() == 3; }, 5s));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_GE(DispatchQueue::Clock::now() - start, 30ms);
}

TEST(RunLoop, RunUntilGivesUpAtItsTimeout) {
  RunLoop::adoptCurrentThreadAsMain();
  EXPECT_FALSE(RunLoop::runUntil([] { return false; }, 20ms));
}

TEST(RunLoop, RunDrainsTheMainQueueUntilStopped) {
  std::atomic<int> ran{0};
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) DispatchQueue::main()->async([&] { ++ran; });
    DispatchQueue::main()->async([] { RunLoop::stop(); });
  });
  RunLoop::run();
  poster.join();
  EXPECT_EQ(ran, 100);
}

TEST(DispatchQueue, ReleasedByItsOwnWorkKeepsRunningWhatIsQueuedThenStops) {
  auto queue = DispatchQueue::make("net.orvanta.test.self-release");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto after = std::make_shared<std::promise<void>>();
  auto ranAfter = after->get_future();
  // The gate keeps the first item from running until both are queued and the test has let go.
  queue->async([holder = queue, released]() mutable {
    released.wait();
    holder.reset();  // the last reference goes here, on the queue's own worker
  });
  queue->async([after] { after->set_value(); });
  queue.reset();
  release.set_value();
  EXPECT_EQ(ranAfter.wait_for(5s), std::future_status::ready);
}

// Work is posted to threads that are spinning, working or asleep; only sleepers are woken, so a
// post that misreads which of these a thread is doing leaves the work unrun. The pauses outlast
// the spin, so both sides sleep often; RunLoop::run, unlike runUntil, waits without a timeout
// that would hide a missed wake-up.
TEST(DispatchQueue, PingPongWithTheMainQueueLosesNoWakeUp) {
  RunLoop::adoptCurrentThreadAsMain();
  auto queue = DispatchQueue::make("test.ping-pong");
  constexpr int kRounds = 2000;
  std::atomic<int> rounds{0};
  std::function<void(int)> ping = [&](int i) {
    if (i % 7 == 0) std::this_thread::sleep_for(200us);
    if (i == kRounds) return RunLoop::stop();
    queue->async([&, i] {
      ++rounds;
      if (i % 5 == 0) std::this_thread::sleep_for(150us);
      DispatchQueue::main()->async([&, i] { ping(i + 1); });
    });
  };
  DispatchQueue::main()->async([&] { ping(0); });
  // Not a timing check: a lost wake-up ends the loop here instead of hanging the suite.
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && rounds < kRounds; ++i) std::this_thread::sleep_for(100ms);
    RunLoop::stop();
  });
  RunLoop::run();
  watchdog.join();
  EXPECT_EQ(rounds, kRounds);
  queue->sync([] {});
}

// A queue asleep until a far timer wakes for an earlier one posted from another thread, the main
// queue as much as one with a worker of its own.
TEST(DispatchQueue, AnEarlierTimerWakesAQueueAsleepUntilALaterOne) {
  RunLoop::adoptCurrentThreadAsMain();
  for (const bool main : {false, true}) {
    SCOPED_TRACE(main ? "main queue" : "serial queue");
    auto queue = main ? DispatchQueue::main() : DispatchQueue::make("test.timers");
    std::promise<void> early;
    std::atomic<bool> fired{false};
    queue->asyncAfter(1h, [] {});
    std::thread poster([&] {
      std::this_thread::sleep_for(20ms);  // long enough to be asleep until the far timer
      queue->asyncAfter(10ms, [&] {
        fired = true;
        if (main) RunLoop::stop();
      });
    });
    const auto start = DispatchQueue::Clock::now();
    if (main) {
      std::thread watchdog([&] {
        for (int i = 0; i < 300 && !fired; ++i) std::this_thread::sleep_for(100ms);
        RunLoop::stop();
      });
      RunLoop::run();
      watchdog.join();
    } else {
      for (int i = 0; i < 300 && !fired; ++i) std::this_thread::sleep_for(100ms);
    }
    poster.join();
    EXPECT_TRUE(fired);
    EXPECT_LT(DispatchQueue::Clock::now() - start, 20s);
  }
}

// The simulated user's way of waiting: it looks whenever the main queue has run dry, and acts
// only once no other queue still has work on its way.
TEST(RunLoop, ObserversSeeOtherQueuesSettleWithoutPolling) {
  auto queue = DispatchQueue::make("test.settle");
  std::promise<void> gate;
  std::atomic<bool> released{false};
  queue->async([opened = gate.get_future().share()] { opened.wait(); });  // busy until it opens
  int looks = 0;
  bool settled = false;
  std::promise<void> lookedWhileBusy;
  const auto token = RunLoop::addBeforeWaitingObserver([&] {
    if (++looks == 1) lookedWhileBusy.set_value();
    if (RunLoop::otherQueuesAreIdle()) {
      settled = true;
      RunLoop::stop();
    }
  });
  // The queue finishes only after the loop has run dry and looked while it was still busy.
  std::thread opener([&] {
    lookedWhileBusy.get_future().wait();
    released = true;
    gate.set_value();
  });
  RunLoop::run();
  opener.join();
  RunLoop::removeObserver(token);
  EXPECT_TRUE(settled);
  EXPECT_TRUE(released);
  // Once when the loop first ran dry, once when the queue finished: never in between.
  EXPECT_LE(looks, 3);
}

// A timer an observer sets as the loop runs dry falls due before one the loop already knew of.
TEST(RunLoop, ATimerSetByAnObserverIsNotHeldBackByALaterOne) {
  const auto start = std::chrono::steady_clock::now();
  auto over = std::make_shared<bool>(false);  // the fallback stays queued after the test
  DispatchQueue::main()->asyncAfter(3s, [over] {
    if (!*over) RunLoop::stop();
  });
  bool set = false;
  const auto token = RunLoop::addBeforeWaitingObserver([&] {
    if (std::exchange(set, true)) return;
    DispatchQueue::main()->asyncAfter(20ms, [] { RunLoop::stop(); });
  });
  RunLoop::run();
  *over = true;
  RunLoop::removeObserver(token);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}


// A source keeps its place among the queue's work: behind what was posted before its signal, ahead
// of what came after; signals before it runs are one run.
TEST(DispatchQueue, ASourceRunsInOrderWithWorkAndSignalsBeforeItRunsAreOne) {
  auto queue = DispatchQueue::make("test.source-order");
  std::vector<std::string> order;  // touched only on the queue
  queue->setSource([&] { order.push_back("source"); });
  std::promise<void> gate;
  queue->async([opened = gate.get_future().share()] { opened.wait(); });
  queue->async([&] { order.push_back("before"); });
  queue->signalSource();
  queue->signalSource();
  queue->async([&] { order.push_back("after"); });
  gate.set_value();
  queue->sync([] {});
  EXPECT_EQ(order, (std::vector<std::string>{"before", "source", "after"}));

  // Signalled while idle: it runs ahead of work posted after it, once.
  order.clear();
  queue->sync([&] {
    queue->signalSource();
    queue->signalSource();
    queue->async([&] { order.push_back("after"); });
  });
  queue->sync([] {});
  EXPECT_EQ(order, (std::vector<std::string>{"source", "after"}));
}

// Signals from another thread while the queue's thread works, spins and sleeps: every item handed
// over is drained, none waits for a later signal.
TEST(DispatchQueue, ASourceLosesNoSignal) {
  RunLoop::adoptCurrentThreadAsMain();
  auto queue = DispatchQueue::make("test.source-ping-pong");
  constexpr int kRounds = 2000;
  std::mutex mutex;
  int handedOver = 0;  // under mutex
  std::atomic<int> drained{0};
  queue->setSource([&] {
    int items;
    {
      std::lock_guard lock(mutex);
      items = std::exchange(handedOver, 0);
    }
    const int total = drained += items;
    if (items && total % 5 == 0) std::this_thread::sleep_for(150us);
    if (items) DispatchQueue::main()->async([&, total] {
      if (total == kRounds) return RunLoop::stop();
      if (total % 7 == 0) std::this_thread::sleep_for(200us);  // the queue falls asleep
      {
        std::lock_guard lock(mutex);
        ++handedOver;
      }
      queue->signalSource();
    });
  });
  DispatchQueue::main()->async([&] {
    {
      std::lock_guard lock(mutex);
      ++handedOver;
    }
    queue->signalSource();
  });
  // Not a timing check: a lost signal ends the loop here instead of hanging the suite.
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && drained < kRounds; ++i) std::this_thread::sleep_for(100ms);
    RunLoop::stop();
  });
  RunLoop::run();
  watchdog.join();
  EXPECT_EQ(drained, kRounds);
  queue->sync([] {});
}

// A signalled source is work on its way: the queue is busy until it has run.
TEST(RunLoop, ASignalledSourceKeepsItsQueueBusyUntilItHasRun) {
  auto queue = DispatchQueue::make("test.source-busy");
  std::promise<void> gate;
  auto opened = gate.get_future().share();
  std::atomic<bool> ran{false};
  queue->setSource([&] {
    opened.wait();
    ran = true;
  });
  queue->sync([] {});  // the queue has gone idle
  std::thread signaller([&] { queue->signalSource(); });
  signaller.join();
  int looks = 0;
  bool idleBeforeItRan = false;
  std::atomic<bool> settled{false};
  const auto token = RunLoop::addBeforeWaitingObserver([&] {
    const bool idle = RunLoop::otherQueuesAreIdle();
    if (++looks == 1) gate.set_value();
    if (idle && !ran) idleBeforeItRan = true;
    if (idle && ran) {
      settled = true;
      RunLoop::stop();
    }
  });
  std::thread watchdog([&] {
    for (int i = 0; i < 300 && !settled; ++i) std::this_thread::sleep_for(100ms);
    RunLoop::stop();
  });
  RunLoop::run();
  watchdog.join();
  RunLoop::removeObserver(token);
  EXPECT_TRUE(settled);
  EXPECT_FALSE(idleBeforeItRan);
}


// Work kept in itself and work kept on the heap alike: moved, it runs once and releases what it
// holds once; dropped unrun, it still releases it.
TEST(DispatchQueue, WorkOwnsWhatItHoldsWhereverItIsKept) {
  struct Large {
    char bytes[256] = {};
  };
  auto held = std::make_shared<int>(0);
  const auto small = [held] { ++*held; };
  const auto large = [held, pad = Large{}] { *held += 1 + pad.bytes[0]; };
  const long base = held.use_count();
  std::vector<DispatchQueue::Work> works;
  works.emplace_back(small);
  works.emplace_back(large);
  EXPECT_EQ(held.use_count(), base + 2);
  for (auto& work : works) {
    DispatchQueue::Work moved = std::move(work);
    EXPECT_FALSE(work);
    DispatchQueue::Work again;
    again = std::move(moved);
    again();
  }
  EXPECT_EQ(*held, 2);
  EXPECT_EQ(held.use_count(), base);
  {
    DispatchQueue::Work unrun(large), unrunSmall(small);
    EXPECT_EQ(held.use_count(), base + 2);
  }
  EXPECT_EQ(held.use_count(), base);
}

}  // namespace
