#pragma once
// Keeps a script within a memory cap. JavaScriptCore offers no cap of its own here (its heap
// options only pace the collector) and ends the process when the machine runs out, so the
// process's resident memory is checked every few tens of milliseconds of uninterrupted script
// and between the script's callbacks; past the cap the running script is ended. JS thread only.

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
  // Whether the cap has been passed, checking now unless checked a moment ago. Once true it
  // stays true.
  bool exceeded();
  std::size_t limitBytes() const { return limitBytes_; }

 private:
  static bool onLongRun(JSContextRef ctx, void* self);
  bool residentOverLimit() const;

  const std::size_t limitBytes_;
  bool exceeded_ = false;
  std::chrono::steady_clock::time_point lastCheck_{};
};

}  // namespace orvanta
