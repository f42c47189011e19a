#pragma once
// One flow's app process: started with its arguments, its standard output and error going to a
// file, and how it ended.

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvanta {

struct FlowProcessEnd {
  int status = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;
};

// Starts `program` with `arguments` (after the program's name), both output streams into
// `output`, no standard input. Returns its process id, or -1 with errno set.
pid_t startFlowProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& output);

// While it lives, the signals that stop a run (SIGINT, SIGTERM, SIGHUP) and SIGCHLD are held for
// waitForFlowProcess to take, so that a run stopped from outside can end its flows' processes
// instead of leaving them running. Make it before the first process starts; one at a time.
class FlowProcessSignals {
 public:
  FlowProcessSignals();
  ~FlowProcessSignals();
  FlowProcessSignals(const FlowProcessSignals&) = delete;
  FlowProcessSignals& operator=(const FlowProcessSignals&) = delete;

 private:
  sigset_t previous_;
};

// Waits for any started process to end and gives its id, or -1 when none is left. A signal that
// stops the run ends the wait early: 0, with the signal in `stopSignal`.
pid_t waitForFlowProcess(FlowProcessEnd& end, int& stopSignal);

// "SIGSEGV" and the like.
std::string signalName(int signal);

}  // namespace orvanta
