#pragma once
// The flows' results as one page a person opens in a browser: each flow with its steps, status
// and time, the failure, the console output and its screenshots, failed flows first. It needs
// no network and no script; screenshots are shown from their files, linked to the full picture.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/JUnitReport.h"

namespace orvanta {

struct HTMLFlow {
  JUnitSuite suite;
  bool passed = false;
  std::optional<std::filesystem::path> screenshots;  // its folder, whose pictures are shown too
};

// The page, with pictures addressed relative to `folder`, where it is to be written.
std::string htmlReport(const std::vector<HTMLFlow>& flows, const std::filesystem::path& folder);

}  // namespace orvanta
