#pragma once
// A stand-in for the module bridge: module "Probe" records what the script sends it and settles
// the way each function's name says, on a thread of its own unless told otherwise.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "ScriptInterface/NativeModuleHost.h"

namespace orvanta::testing {

class FakeModuleHost : public NativeModuleHost {
 public:
  // Probe.record(...)   settles with null at once, on the calling thread, and keeps its arguments
  // Probe.echo(x)       settles with x, on another thread
  // Probe.fail()        rejects with ERR_FAKE, on another thread
  // Probe.constant()    settles with kConstant, on another thread
  // Probe.hold()        keeps the settle callback for takeHeld()
  // Probe.oversized()   settles with a string one byte longer than the script may be handed
  static inline const ScriptValue kConstant = ScriptDictionary{
      {"count", std::int64_t{42}},
      {"ratio", 0.25},
      {"bytes", ScriptBytes{0, 128, 255}},
      {"list", ScriptArray{std::string("a\0b", 3), nullptr, true}},
      {"__proto__", std::string("own key")},
      {"text", std::string("h\xC3\xA9llo \xF0\x9F\x99\x82")},
  };

  FakeModuleHost()
      : modules_{{"Probe",
                  {"record", "echo", "fail", "constant", "hold", "oversized"},
                  {"onEvent", "onOther"},
                  {},
                  {}},
                 {"Second", {"noop"}, {}, {}, {}},
                 {"Third", {}, {}, {}, {}}} {}

  const std::vector<NativeModuleDescription>& modules() const override { return modules_; }

  void call(std::size_t module, std::size_t function, ScriptArray arguments,
            SettleCallback settle) override {
    const std::string name = modules_[module].name + "." + modules_[module].functions[function];
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(name);
    }
    if (name == "Probe.record") {
      {
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(arguments));
      }
      settle(ScriptSettlement{});
    } else if (name == "Probe.echo") {
      ScriptValue value = arguments.empty() ? ScriptValue() : std::move(arguments[0]);
      worker_->async([settle, value] { settle(ScriptSettlement{true, value, {}}); });
    } else if (name == "Probe.fail") {
      worker_->async([settle] { settle(ScriptSettlement{false, {}, {"ERR_FAKE", "it failed"}}); });
    } else if (name == "Probe.constant") {
      worker_->async([settle] { settle(ScriptSettlement{true, kConstant, {}}); });
    } else if (name == "Probe.oversized") {
      worker_->async([settle] {
        settle(ScriptSettlement{true, ScriptArray{std::string(kMaxScriptValueBytes + 1, 'x')}, {}});
      });
    } else if (name == "Probe.hold") {
      std::lock_guard lock(mutex_);
      held_.push_back(std::move(settle));
    } else {
      settle(ScriptSettlement{});
    }
  }

  void setEventSink(EventSink sink) override {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
  }

  void shutdown() override { ++shutdowns; }

  // Sends an event from the module's own thread, as a module would.
  void send(std::string module, std::string event, ScriptValue body) {
    EventSink sink;
    {
      std::lock_guard lock(mutex_);
      sink = sink_;
    }
    if (!sink) return;
    worker_->async([sink, module = std::move(module), event = std::move(event),
                    body = std::move(body)] { sink(module, event, body); });
  }

  std::vector<ScriptArray> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::size_t recordCount() const {
    std::lock_guard lock(mutex_);
    return records_.size();
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<SettleCallback> takeHeld() {
    std::lock_guard lock(mutex_);
    return std::exchange(held_, {});
  }
  // Waits, running the main queue, until `count` records have arrived.
  bool waitForRecords(std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    return RunLoop::runUntil([&] { return recordCount() >= count; }, timeout);
  }

  std::atomic<int> shutdowns{0};

 private:
  const std::vector<NativeModuleDescription> modules_;
  mutable std::mutex mutex_;  // guards everything below
  std::vector<std::string> calls_;
  std::vector<ScriptArray> records_;
  std::vector<SettleCallback> held_;
  EventSink sink_;
  const std::shared_ptr<DispatchQueue> worker_ = DispatchQueue::make("test.fake-module");
};

}  // namespace orvanta::testing
