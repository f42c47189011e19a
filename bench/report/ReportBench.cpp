// The report a flow rewrites at every step, at 100 steps with a few kilobytes of the app's
// output, against writing the same bytes to the same folder with stdio (the least a rewrite can
// cost); the target is under 0.2 ms a rewrite.
// Run: report_bench [rewrites]

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "simulator/FlowReport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const int rewrites = argc > 1 ? std::atoi(argv[1]) : 2000;
  // GLib makes the folder under the temporary directory and fills in the X's. The name it returns
  // is heap-allocated, so it is copied into a path before g_free.
  gchar* made = g_dir_make_tmp("orvanta-report-bench-XXXXXX", nullptr);
  if (!made) return 1;
  const fs::path folder = made;
  g_free(made);

  std::string yaml = "steps:\n";
  // Two steps a pass, so 50 passes give the 100 steps.
  for (int i = 0; i < 50; ++i)
    yaml += "  - tapOn: Next\n  - assertVisible: Count " + std::to_string(i) + "\n";
  const orvanta::Flow flow = orvanta::Flow::parse(yaml, folder);
  // One outcome for each parsed step, matched by index.
  std::vector<orvanta::FlowStepOutcome> outcomes(flow.steps.size());
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    outcomes[i].status = orvanta::FlowStepOutcome::Status::passed;
    outcomes[i].seconds = 0.004;
    // With 100 steps this picks 0, 10, ... 90: ten attachments, given as paths only, as no image
    // is written here.
    if (i % 10 == 0)
      outcomes[i].attachments.push_back(folder / ("shot-" + std::to_string(i) + ".png"));
  }
  // The last step is left running, as in a report rewritten while its flow is still under way.
  outcomes.back().status = orvanta::FlowStepOutcome::Status::running;
  orvanta::FlowRunOutput output;
  // Ten lines of 15 bytes and ninety of 16: 1,590 bytes of output.
  for (int i = 0; i < 100; ++i) output.standardOutput += "count is now " + std::to_string(i) + "\n";

  const fs::path report = folder / "report.xml";
  // Built once, outside the timed loop, so the plain side pays for file work alone.
  const std::string xml = orvanta::flowReportXML(flow, outcomes, 1.0, output);
  std::vector<double> ours, plain;
  for (int i = 0; i < rewrites; ++i) {
    auto start = Clock::now();
    // A result that tests true counts as a failed write and ends the run.
    if (orvanta::writeFlowReport(report, flow, outcomes, 1.0, output)) return 1;
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    // Both writes take turns within a pass, so drift in the machine's load reaches both.
    start = Clock::now();
    std::FILE* file = std::fopen((folder / "plain.xml").c_str(), "wb");
    if (!file) return 1;
    std::fwrite(xml.data(), 1, xml.size(), file);
    // Closing flushes stdio's buffer, so it belongs inside the timed span.
    std::fclose(file);
    plain.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // The figures printed below are all in memory, so the folder can go first.
  fs::remove_all(folder);
  std::printf("%d rewrites of a %zu-byte report of %zu steps; the target: under 0.2 ms each\n",
              rewrites, xml.size(), flow.steps.size());
  bench::printTable("stdio write", {{"report rewrite (median)", bench::median(ours),
                                     bench::median(plain), "ms", 3.0},
                                    {"report rewrite (90th percentile)", bench::quantile(ours, 0.9),
                                     bench::quantile(plain, 0.9), "ms", 3.0}});
  return 0;
}
