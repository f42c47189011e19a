#pragma once
// One call's promise. Settled at most once: the first settlement wins and later ones are ignored.
// A promise whose last copy is dropped unsettled rejects with "ERR_PROMISE_DROPPED", so the script
// never waits forever.

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "ModuleBridge/Exception.h"
#include "ScriptInterface/NativeModuleHost.h"

namespace orvanta {

class Promise {
 public:
  explicit Promise(NativeModuleHost::SettleCallback settle);

  void resolve(ScriptValue value = nullptr) const;
  void reject(std::string code, std::string message) const;
  void reject(const Exception& exception) const;
  void reject(const NSError& error) const;
  bool isSettled() const;

 private:
  struct State {
    explicit State(NativeModuleHost::SettleCallback s) : settle(std::move(s)) {}
    ~State();
    void settleOnce(ScriptSettlement settlement);
    std::atomic<bool> settled{false};
    NativeModuleHost::SettleCallback settle;  // taken by the one settlement that wins
  };
  std::shared_ptr<State> state_;
};

}  // namespace orvanta
