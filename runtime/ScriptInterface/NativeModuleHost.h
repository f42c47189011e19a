#pragma once
// What the script host needs of native modules: their names in order, a way to call one of their
// functions, and a way to receive their events. The module bridge provides it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptInterface/ScriptValue.h"

namespace orvanta {

struct NativeModuleDescription {
  std::string name;
  std::vector<std::string> functions;
  std::vector<std::string> events;
  // Beside functions: which of them are synchronous (callSynchronously). Shorter than functions,
  // or empty, where the rest are asynchronous.
  std::vector<bool> synchronous;
  // Beside functions, the same way: bit i set when argument i is a secret, of which the host
  // keeps no copy (it remembers no text of it for the next call).
  std::vector<std::uint64_t> secretArguments;

  bool isSynchronous(std::size_t function) const {
    return function < synchronous.size() && synchronous[function];
  }
  std::uint64_t secretArgumentsOf(std::size_t function) const {
    return function < secretArguments.size() ? secretArguments[function] : 0;
  }
};

struct ScriptError {
  std::string code;
  std::string message;
};

// The outcome of one call: a value, or an error.
struct ScriptSettlement {
  bool fulfilled = true;
  ScriptValue value;
  ScriptError error;
};

class NativeModuleHost {
 public:
  using SettleCallback = std::function<void(ScriptSettlement)>;
  using EventSink =
      std::function<void(const std::string& module, const std::string& event, ScriptValue body)>;

  virtual ~NativeModuleHost() = default;
  // In registry order. Stable for the host's life.
  virtual const std::vector<NativeModuleDescription>& modules() const = 0;
  // Starts a call of modules()[module].functions[function]. settle is called exactly once, on
  // any thread, possibly before call returns.
  virtual void call(std::size_t module, std::size_t function, ScriptArray arguments,
                    SettleCallback settle) = 0;
  // Runs a synchronous function on the calling thread, the script's, and returns its outcome.
  // The arguments are the host's to take apart. A function that is not synchronous fails.
  virtual ScriptSettlement callSynchronously(std::size_t module, std::size_t function,
                                             ScriptArray& arguments) {
    (void)module, (void)function, (void)arguments;
    return {false, {}, {"ERR_UNKNOWN_FUNCTION", "No such synchronous native function"}};
  }
  // Where events that modules send go; called on any thread. Set once, before the first call.
  virtual void setEventSink(EventSink sink) = 0;
  // Runs the modules' destroy hooks and releases them. Called once on the main thread at exit.
  virtual void shutdown() = 0;
};

}  // namespace orvanta
