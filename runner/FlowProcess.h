#pragma once
// One flow's app process: started with its arguments, its standard output and error going to a
// file, and how it ended.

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

// Waits for any started process to end; gives its id (-1 when none is left).
pid_t waitForFlowProcess(FlowProcessEnd& end);

// "SIGSEGV" and the like.
std::string signalName(int signal);

}  // namespace orvanta
