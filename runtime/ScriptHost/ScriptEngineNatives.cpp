// The native functions behind the host API: the primitives the prelude builds on and the module
// functions it exposes.

#include "ScriptHost/ScriptEngine.h"

#include <chrono>
#include <cmath>
#include <string>
#include <utility>

namespace orvanta {

// ---- module calls ----

// Returns the call's slot, where the prelude keeps the functions that settle its promise; a call
// that cannot start throws, which rejects that promise.
JSValueRef ScriptEngine::nativeModuleFunction(const NativeCall& call) {
  // exited_ is also set by a failed start or a passed memory cap, so a script still unwinding
  // cannot begin new native work here.
  if (exited_) return throwExitSignal(call);
  ScriptArray arguments;
  if (JSObjectRef error = convertArguments(call, arguments)) {
    *call.exception = error;
    // JavaScriptCore throws whatever the exception slot holds, so the null returned beside it is
    // not a result.
    return nullptr;
  }
  // The slot is taken only once the arguments have converted, so a refused argument has nothing to
  // free, and before the host is called, because the callback needs the id.
  const std::uint64_t id = addCall();
  try {
    modules_->call(call.binding.module, call.binding.function, std::move(arguments),
                   [inbox = inbox_.get(), id](ScriptSettlement settlement) {
                     inbox->post(SettlementMessage{id, std::move(settlement)});
                   });
  } catch (...) {
    // The host settles through the callback; one that throws instead still ends the call. A
    // settlement it posted before throwing then finds the slot gone.
    dropCall(id);
    *call.exception =
        makeError(call.ctx, "ERR_INTERNAL",
                  qualifiedName(call.binding.module, call.binding.function) + " could not be started");
    return nullptr;
  }
  // Only the low 32 bits of the id reach the script, and a double holds those exactly: id
  // 0x300000005 becomes slot 5. The generation stays on the native side.
  return slotNumber(call.ctx, id);
}

// Null means success. An error is returned, not thrown; the caller puts it in the exception slot.
JSObjectRef ScriptEngine::convertArguments(const NativeCall& call, ScriptArray& arguments) {
  std::string failure;
  std::size_t refused = 0;
  if (toScriptValues(call.ctx, call.argc, call.argv, conversion_, call.binding.secretArguments,
                     arguments, refused, failure))
    return nullptr;
  // `refused` counts from zero and the message from one: a refused index of 1 reads "argument 2".
  return makeError(call.ctx, "ERR_INVALID_ARGUMENT",
                   qualifiedName(call.binding.module, call.binding.function) + ": argument " +
                       std::to_string(refused + 1) + " is or contains " + failure +
                       ", which cannot be passed to native code");
}

// Takes no slot and posts nothing to the inbox: the JS thread waits here until the host returns
// the settlement.
JSValueRef ScriptEngine::nativeSyncModuleFunction(const NativeCall& call) {
  if (exited_) return throwExitSignal(call);
  ScriptArray arguments;
  if (JSObjectRef error = convertArguments(call, arguments)) {
    *call.exception = error;
    return nullptr;
  }
  ScriptSettlement settlement =
      modules_->callSynchronously(call.binding.module, call.binding.function, arguments);
  // Checked before the conversion, so an oversized result is replaced before anything is built
  // from it in the engine.
  if (settlement.fulfilled && !fitsTheScript(settlement.value)) settlement = valueTooLarge();
  if (settlement.fulfilled) {
    // A null value falls through to the throw below, where the new error overwrites whatever
    // exception the conversion stored.
    JSValueRef value =
        toJSValue(call.ctx, std::move(settlement.value), conversion_, call.exception);
    if (value) return value;
    settlement.error = {"ERR_INTERNAL", "The result could not be passed to the script"};
  }
  *call.exception = makeError(call.ctx, settlement.error.code, settlement.error.message);
  return nullptr;
}

// ---- primitives for the prelude ----

JSValueRef ScriptEngine::nativePrint(const NativeCall& call) {
  if (exited_) return throwExitSignal(call);
  // A missing first argument reads as undefined, which is false, so the line goes to standard
  // output.
  const bool toStandardError = JSValueToBoolean(call.ctx, call.arg(0));
  emitLine(toStandardError ? stderr : stdout, toString(call.ctx, call.arg(1)));
  return nullptr;
}

JSValueRef ScriptEngine::nativeReport(const NativeCall& call) {
  // Once the script has exited, the signal keeps unwinding past the script's own catch blocks.
  if (exited_ || call.arg(0) == exitSignal_.get()) return throwExitSignal(call);
  handleException(call.arg(0), toString(call.ctx, call.arg(1)));
  return nullptr;
}

// Only the timer's number is kept on this side; fireTimer gets the same number back when the delay
// has passed.
JSValueRef ScriptEngine::nativeSchedule(const NativeCall& call) {
  if (exited_) return throwExitSignal(call);
  const double id = JSValueToNumber(call.ctx, call.arg(0), nullptr);
  const double milliseconds = JSValueToNumber(call.ctx, call.arg(1), nullptr);
  // NaN, infinite and negative delays become 0, and so does a missing one, since undefined
  // converts to NaN; 250 stays 250 ms.
  const auto delay = std::chrono::duration_cast<DispatchQueue::Clock::duration>(
      std::chrono::duration<double, std::milli>(
          std::isfinite(milliseconds) && milliseconds > 0 ? milliseconds : 0.0));
  // The weak pointer keeps a waiting timer from extending the engine's life; the lock holds the
  // engine while the timer fires.
  queue_.asyncAfter(delay, [weak = weak_from_this(), id] {
    if (auto engine = weak.lock()) engine->fireTimer(id);
  });
  return nullptr;
}

JSValueRef ScriptEngine::nativeExit(const NativeCall& call) {
  if (exited_) return throwExitSignal(call);
  JSValueRef value = call.arg(0);
  // Anything but a number becomes -1 and fails the range check, so the string "3" is refused, not
  // converted.
  const double code =
      JSValueIsNumber(call.ctx, value) ? JSValueToNumber(call.ctx, value, nullptr) : -1;
  // Negating the whole test also refuses NaN, for which each comparison is false. 0 and 255 pass;
  // 256 and 1.5 do not.
  if (!(code >= 0 && code <= 255 && std::floor(code) == code))
    return throwTypeError(call, "host.exit: the code must be an integer from 0 to 255");
  // Set before onExit_ runs, so native calls made from then on already see the script as exited.
  exited_ = true;
  exitCalled_ = true;
  if (verbose_)
    writeLine(stderr,
              "Orvanta: the script exits with status " + std::to_string(static_cast<int>(code)));
  if (loading_)
    pendingExit_ = static_cast<int>(code);
  else if (onExit_)
    onExit_(static_cast<int>(code));
  // A successful exit throws too, so the script stops at this call and does not go on to its next
  // statement.
  return throwExitSignal(call);
}

// As a module function: the call's slot, or a throw that rejects its promise.
JSValueRef ScriptEngine::nativeRenderUI(const NativeCall& call) {
  if (exited_) return throwExitSignal(call);
  ScriptValue tree;
  std::string failure;
  if (!toScriptValue(call.ctx, call.arg(0), conversion_, tree, failure)) {
    *call.exception = makeError(call.ctx, "ERR_UI_INVALID_TREE",
                                "host.ui: the tree is or contains " + failure +
                                    ", which a view cannot show");
    return nullptr;
  }
  // Tested after the conversion, so an invalid tree is reported as such even where there is no
  // screen.
  if (!renderUI_) {
    *call.exception =
        makeError(call.ctx, "ERR_UI_NO_SCREEN", "host.ui: there is no screen here");
    return nullptr;
  }
  const std::uint64_t id = addCall();
  // The callback shares ownership of the inbox, so it can still post if it outlives the engine.
  renderUI_(std::move(tree), [inbox = inbox_, id](ScriptSettlement settlement) {
    inbox->post(SettlementMessage{id, std::move(settlement)});
  });
  return slotNumber(call.ctx, id);
}

// After an exit this returns quietly, where the other primitives throw the exit signal.
JSValueRef ScriptEngine::nativeUnhandledRejection(const NativeCall& call) {
  JSValueRef reason = call.arg(1);
  if (exited_ || reason == exitSignal_.get()) return nullptr;
  // A true result means the rejection was dealt with there, and nothing is reported.
  if (webGlobals_.cancelUnhandledRejection(call.arg(0), reason)) return nullptr;
  reportFailure("unhandled promise rejection", reason, 0);
  return nullptr;
}

JSValueRef ScriptEngine::nativeStarted(const NativeCall& call) {
  if (exited_) return throwExitSignal(call);
  // During the load only the flag is set and the observer is not told here; a start that settles
  // later is announced at once.
  if (loading_) {
    startSettled_ = true;
  } else if (auto observer = observer_.lock()) {
    observer->scriptApplicationDidStart();
  }
  return nullptr;
}

JSValueRef ScriptEngine::nativeStartFailed(const NativeCall& call) {
  if (exited_ || call.arg(0) == exitSignal_.get()) return throwExitSignal(call);
  // The start is the app's one way in: without it there is nothing to run on.
  reportFailure("the application \"" + applicationName_ + "\" failed to start", call.arg(0), 1);
  // Set after the report and before onExit_. During the load the flag stands in for the callback,
  // so onExit_ is not called from here.
  exited_ = true;
  if (loading_)
    startFailed_ = true;
  else if (onExit_)
    onExit_(1);
  return throwExitSignal(call);
}

}  // namespace orvanta
