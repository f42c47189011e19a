#pragma once
// The flow's outcome as a JUnit XML report, which CI systems read: one test suite named after the
// flow, one test case per step named by the step's text, with the time the step took (its waiting
// included), a failure element on the step that failed and a skipped element on those the run
// never reached.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "simulator/Flow.h"

namespace orvanta {

struct FlowStepOutcome {
  enum class Status { passed, failed, skipped };
  Status status = Status::skipped;
  double seconds = 0;
  std::string message;  // why it failed or was skipped
};

// `outcomes` holds one entry per step of `flow`.
std::string flowReportXML(const Flow& flow, const std::vector<FlowStepOutcome>& outcomes,
                          double totalSeconds);

// Writes the report so that no reader ever sees half of it. Returns the error, or none.
std::error_code writeFlowReport(const std::filesystem::path& file, const Flow& flow,
                                const std::vector<FlowStepOutcome>& outcomes, double totalSeconds);

}  // namespace orvanta
