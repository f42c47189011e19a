#pragma once
// The flow's outcome as a JUnit XML report, which CI systems read: one test suite named after the
// flow, one test case per step named by the step's text, with the time the step took (its waiting
// included), a failure element on the step that failed (and on the one still running when the
// report was written, so that a report a crash left behind names it), a skipped element on those
// the run never reached, each screenshot of a step as an "[[ATTACHMENT|path]]" line of its
// system-out, and the run's output in the suite's system-out and system-err.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "simulator/Flow.h"

namespace orvanta {

struct FlowStepOutcome {
  enum class Status { passed, failed, skipped, running };
  Status status = Status::skipped;
  double seconds = 0;
  std::string message;                             // why it failed or was skipped, one line
  std::string details;                             // more on a failure: a script error's stack
  std::vector<std::filesystem::path> attachments;  // screenshots the step wrote
};

struct FlowRunOutput {
  std::string standardOutput;  // the app's console output
  std::string standardError;   // its errors and the shell's own lines
};

// `outcomes` holds one entry per step of `flow`.
std::string flowReportXML(const Flow& flow, const std::vector<FlowStepOutcome>& outcomes,
                          double totalSeconds, const FlowRunOutput& output = {});

// Writes the report so that no reader, and no crash of the process, ever sees half of it.
// Returns the error, or none.
std::error_code writeFlowReport(const std::filesystem::path& file, const Flow& flow,
                                const std::vector<FlowStepOutcome>& outcomes, double totalSeconds,
                                const FlowRunOutput& output = {});

}  // namespace orvanta
