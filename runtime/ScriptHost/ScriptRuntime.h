#pragma once
// One JavaScriptCore context on its own JS thread, the serial queue "net.orvanta.script". The
// owner (the factory on the main thread, or a test) drives it through this class; every
// JavaScriptCore call happens on the JS thread, and the context is created, used and released
// there only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ScriptInterface/NativeModuleHost.h"
#include "ScriptInterface/ScriptRunObserver.h"
#include "ScriptInterface/ScriptValue.h"

class DispatchQueue;

namespace orvanta {

class ScriptEngine;
class ScriptInbox;

class ScriptRuntime {
 public:
  struct Options {
    // The modules offered as host.modules; none when null.
    std::shared_ptr<NativeModuleHost> modules;
    // What host.linking.getInitialURL() resolves with.
    std::optional<std::string> initialURL;
    // Called on the JS thread when the script calls host.exit(code). The default posts
    // UIApplication::terminateWithStatus(code) to the main queue.
    std::function<void(int code)> onExit;
    // Diagnostics on standard error.
    bool verbose = false;
    // Take the URLs that LinkingHandler receives, as "url" events.
    bool observeLinking = true;
    // Past this much resident memory nothing more of the script runs and onMemoryCap is called,
    // on the memory watch's thread, with the line that says so. The script's thread may still
    // be running: only the end of the process stops a script stuck in a loop. The default ends
    // the application with status 1 and writes the line.
    std::size_t memoryLimitBytes = kDefaultMemoryLimitBytes;
    std::function<void(const std::string& line)> onMemoryCap;
    // What host.ui.render, push and pop do: `request` is {operation, tree, title}, the tree with
    // handler ids in place of its functions; it settles with the number of screens on the stack.
    // Called on the JS thread; `settle` may be called from any thread. Without it calls reject.
    std::function<void(ScriptValue request, std::function<void(ScriptSettlement)> settle)> renderUI;
    // Hears when the application has started, what escaped the script and what it printed.
    std::weak_ptr<ScriptRunObserver> observer;
  };

  static constexpr std::size_t kDefaultMemoryLimitBytes = std::size_t{2} << 30;

  struct LoadResult {
    enum class Status {
      ran,     // the bundle ran and the application was called
      failed,  // `message` says why, in one line
      exited,  // the script called host.exit while loading
    };
    Status status = Status::ran;
    std::string message;
  };
  using LoadCompletion = std::function<void(LoadResult)>;

  // Starts the JS thread and sets up the context and the host API there. Registers as the
  // modules' event sink.
  explicit ScriptRuntime(Options options);
  // Stops, if stop() was not called.
  ~ScriptRuntime();
  ScriptRuntime(const ScriptRuntime&) = delete;
  ScriptRuntime& operator=(const ScriptRuntime&) = delete;

  // Evaluates `source` with `sourceURL` as its URL, then calls the application registered as
  // `applicationName` with `props`. `done` runs on the JS thread. An exception thrown by the
  // bundle's top level fails the load; one that escapes the application's start (at once or
  // through the promise it returns) is reported and ends the run with 1 through onExit.
  void run(std::string source, std::string sourceURL, std::string applicationName,
           ScriptValue props, LoadCompletion done);

  // Queues a "url" event for the script's linking listeners. Any thread. False once stopped.
  bool deliverURL(std::string url);
  // Runs the screen's handler with this id on the JS thread, with the text as its argument when
  // there is one. Any thread. False once stopped.
  bool deliverPress(std::int64_t handler, std::optional<std::string> text = std::nullopt);

  // Ends the script: no callback runs after it, timers are cancelled and the context is released
  // on the JS thread, whose worker then finishes. Waits for that, but no longer than `grace`: a
  // script stuck in a loop is abandoned (reported on standard error) rather than waited for. One
  // past its memory cap is waited for no more than a moment, since it may still be filling memory.
  // Idempotent; call from the owning thread, never from a script callback (the JS thread).
  void stop(std::chrono::milliseconds grace = std::chrono::seconds(2));

 private:
  std::shared_ptr<DispatchQueue> queue_;
  std::shared_ptr<ScriptEngine> engine_;
  std::shared_ptr<ScriptInbox> inbox_;
  std::shared_ptr<NativeModuleHost> modules_;
  int linkingToken_ = 0;
  bool stopped_ = false;
  bool verbose_ = false;
};

}  // namespace orvanta
