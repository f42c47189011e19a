#pragma once
// What whoever drives a run (the simulated user) needs to hear from the script host: when the
// application has started, when a script error escaped, and what was written. The script host
// holds its observer weakly and calls it on the JS thread (a start failure the host finds before
// any script runs, on the main thread); an implementation hands the news to its own thread.

#include <string>

namespace orvanta {

struct ScriptFailure {
  // Where it escaped: "a handler of the screen", "a timer", "the application \"main\"".
  std::string where;
  // The error's own line: "Error: boom (code ERR_X)".
  std::string title;
  // The whole report of it, the title and the stack mapped to the sources, as printed.
  std::string description;
  // Nonzero when the failure ends the run with this status, whatever the observer does.
  int endsRunWith = 0;
};

class ScriptRunObserver {
 public:
  virtual ~ScriptRunObserver() = default;

  // The start callback has returned, its promise (if it returned one) not yet settled.
  virtual void scriptApplicationDidRun() = 0;
  // The start callback's promise has settled, or it returned no promise.
  virtual void scriptApplicationDidStart() = 0;
  virtual void scriptDidFail(const ScriptFailure& failure) = 0;
  // A line the script printed, or one of the host's own; any thread.
  virtual void scriptDidWrite(bool toStandardError, const std::string& line) = 0;
};

}  // namespace orvanta
