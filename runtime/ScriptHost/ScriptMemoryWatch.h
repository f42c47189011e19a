#pragma once
// Keeps a script within a memory cap. JavaScriptCore offers no cap of its own here (its heap
// options only pace the collector) and ends the process when the machine runs out, so the
// process's resident memory is checked between the script's callbacks and, through the engine's
// execution time limit, during uninterrupted script; past the cap the running script is ended.
// Each look during a run stops the script's thread (a signal to it, and often the loss of its
// optimised code), so runs are looked at rarely while the cap is far and often near it. JS thread
// only.

#include <JavaScriptCore/JavaScript.h>

#include <chrono>
#include <cstddef>

namespace orvanta {

class ScriptMemoryWatch {
 public:
  explicit ScriptMemoryWatch(std::size_t limitBytes) : limitBytes_(limitBytes) {}
  ScriptMemoryWatch(const ScriptMemoryWatch&) = delete;
  ScriptMemoryWatch& operator=(const ScriptMemoryWatch&) = delete;

  // Starts watching script that runs in the context's group. Before any script runs.
  void attach(JSGlobalContextRef ctx);
  // Before the context goes.
  void detach() { group_ = nullptr; }
  // Whether the cap has been passed, checking now unless checked a moment ago. Once true it
  // stays true.
  bool exceeded();
  std::size_t limitBytes() const { return limitBytes_; }

  // How long a run may go on unlooked at, with `residentBytes` in use: the time the fastest
  // growing script would take to fill what is left below the cap, within bounds.
  static double lookAfterSeconds(std::size_t residentBytes, std::size_t limitBytes);

 private:
  static bool onLongRun(JSContextRef ctx, void* self);
  std::size_t residentBytes() const;
  // Looks at resident memory now; sets exceeded_ past the cap, and otherwise sets the next look
  // during a run by what is left.
  void look();
  void arm(double seconds);

  const std::size_t limitBytes_;
  JSContextGroupRef group_ = nullptr;
  double armedSeconds_ = 0;
  bool exceeded_ = false;
  std::chrono::steady_clock::time_point lastCheck_{};
};

}  // namespace orvanta
