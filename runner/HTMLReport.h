#pragma once
// The flows' results as one page a person opens in a browser: each flow with its steps, status
// and time, the failure, the console output and its screenshots, failed flows first. It needs
// no network and no script; screenshots are shown from their files, linked to the full picture.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/JUnitReport.h"

namespace orvanta {

struct HTMLFlow {
  JUnitSuite suite;
  std::filesystem::path file;  // the flow's file, named beside the suite's name
  bool passed = false;
  std::optional<std::filesystem::path> screenshots;  // its folder, whose pictures are shown too
  // The pictures its folder held before the flow ran, as they were then: left from an earlier
  // run, they are not this one's and are not shown.
  std::map<std::filesystem::path, std::filesystem::file_time_type> earlier;
};

// The pictures in a flow's screenshots folder, and when each was last written.
std::map<std::filesystem::path, std::filesystem::file_time_type> picturesIn(
    const std::filesystem::path& folder);

// The page, with pictures addressed relative to `folder`, where it is to be written.
std::string htmlReport(const std::vector<HTMLFlow>& flows, const std::filesystem::path& folder);

}  // namespace orvanta
