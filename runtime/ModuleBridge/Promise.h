#pragma once
// One call's promise: a move-only handle, and settling it uses it up, so a second settlement
// cannot be written by accident (std::move(promise).resolve(value)). A handle dropped while its
// call is unsettled, when no other handle is left, rejects with "ERR_PROMISE_DROPPED", so the
// script never waits for ever.
//
// A module whose call may be settled from either of two paths (a completion racing a
// cancellation) keeps a second handle on purpose with share(). The first settlement wins; a later
// one, or one through a handle already used, is ignored, and reported on standard error in debug
// builds, where it is a fault of the module.

#include <atomic>
#include <memory>
#include <utility>

#include "ModuleBridge/Exception.h"
#include "ScriptInterface/NativeModuleHost.h"

namespace orvanta {

class Promise {
 public:
  explicit Promise(NativeModuleHost::SettleCallback settle);
  Promise(Promise&&) noexcept = default;
  Promise& operator=(Promise&&) noexcept = default;
  Promise(const Promise&) = delete;
  Promise& operator=(const Promise&) = delete;

  void resolve(ScriptValue value = nullptr) &&;
  void reject(std::string code, std::string message) &&;
  void reject(const Exception& exception) &&;
  void reject(const NSError& error) &&;

  // True once the call is settled, through any handle; true also for a handle used up.
  bool isSettled() const;
  // Another handle on the same call.
  Promise share() const;

 private:
  struct State {
    explicit State(NativeModuleHost::SettleCallback s) : settle(std::move(s)) {}
    ~State();
    // The callback runs outside any lock; whichever settlement takes it first is the one.
    void settleOnce(ScriptSettlement settlement, bool dropped = false);
    std::atomic<bool> settled{false};
    NativeModuleHost::SettleCallback settle;  // taken by the one settlement that wins
  };
  explicit Promise(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void settle(ScriptSettlement settlement);

  std::shared_ptr<State> state_;  // null once this handle has been used
};

}  // namespace orvanta
