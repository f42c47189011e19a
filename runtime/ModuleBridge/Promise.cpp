/*
 * Delivers one answer per call, whichever handle settles it first. A settlement empties its
 * handle, then races for the shared State's flag; the winner runs the callback. The State's
 * destructor is the fallback once the last handle goes.
 */
#include "ModuleBridge/Promise.h"

#include <cstdio>

namespace orvanta {

namespace {

void reportSecondSettlement() {
#ifndef NDEBUG
  std::fprintf(stderr,
               "Module bridge: a call was settled a second time; the second settlement is "
               "ignored\n");
#endif
}

}  // namespace

Promise::Promise(NativeModuleHost::SettleCallback settle)
    : state_(std::make_shared<State>(std::move(settle))) {}

// Runs after ordinary settlements too; the dropped flag keeps that case from being reported as a
// second one.
Promise::State::~State() {
  settleOnce({false, nullptr, {"ERR_PROMISE_DROPPED", "The native call ended without an answer"}},
             true);
}

void Promise::State::settleOnce(ScriptSettlement settlement, bool dropped) {
  // The exchange lets one caller alone see false, even across threads, so the callback below can
  // be taken without a lock.
  if (settled.exchange(true, std::memory_order_acq_rel)) {
    if (!dropped) reportSecondSettlement();
    return;
  }
  auto callback = std::exchange(settle, nullptr);
  if (callback) callback(std::move(settlement));
}

void Promise::settle(ScriptSettlement settlement) {
  // The local reference keeps State alive through the callback, even if this handle is destroyed
  // in it.
  auto state = std::exchange(state_, nullptr);
  if (!state) return reportSecondSettlement();
  state->settleOnce(std::move(settlement));
}

void Promise::resolve(ScriptValue value) && {
  settle({true, std::move(value), {}});
}

void Promise::reject(std::string code, std::string message) && {
  settle({false, nullptr, {std::move(code), std::move(message)}});
}

void Promise::reject(const Exception& exception) && {
  settle({false, nullptr, {exception.code(), exception.reason()}});
}

void Promise::reject(const NSError& error) && {
  settle({false, nullptr, {scriptErrorCode(error), error.localizedDescription()}});
}

bool Promise::isSettled() const {
  return !state_ || state_->settled.load(std::memory_order_acquire);
}

Promise Promise::share() const {
  return Promise(state_);
}

}  // namespace orvanta
