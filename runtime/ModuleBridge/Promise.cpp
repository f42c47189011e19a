#include "ModuleBridge/Promise.h"

namespace orvanta {

Promise::Promise(NativeModuleHost::SettleCallback settle)
    : state_(std::make_shared<State>(std::move(settle))) {}

Promise::State::~State() {
  settleOnce({false, nullptr, {"ERR_PROMISE_DROPPED", "The native call ended without an answer"}});
}

void Promise::State::settleOnce(ScriptSettlement settlement) {
  if (settled.exchange(true)) return;
  auto callback = std::exchange(settle, nullptr);
  if (callback) callback(std::move(settlement));
}

void Promise::resolve(ScriptValue value) const {
  state_->settleOnce({true, std::move(value), {}});
}

void Promise::reject(std::string code, std::string message) const {
  state_->settleOnce({false, nullptr, {std::move(code), std::move(message)}});
}

void Promise::reject(const Exception& exception) const {
  reject(exception.code(), exception.reason());
}

void Promise::reject(const NSError& error) const {
  reject(scriptErrorCode(error), error.localizedDescription());
}

bool Promise::isSettled() const {
  return state_->settled.load();
}

}  // namespace orvanta
