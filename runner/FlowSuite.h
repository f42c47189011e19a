#pragma once
// A run of many flows: each flow in an app process of its own with an empty data container,
// up to --jobs at once, the shard's part of them only; one merged JUnit report and an HTML page.

#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// When the command line asks for a run of many flows, runs it and gives the exit status: 0 when
// every flow passed, 1 when one failed, 2 for a bad command line or a flow that cannot be read
// (before any flow runs). Nothing when the command line is for a single app run.
std::optional<int> runFlowSuiteIfAsked(const std::vector<std::string>& arguments);

}  // namespace orvanta
