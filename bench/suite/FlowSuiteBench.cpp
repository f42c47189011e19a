// Many flows at once: a folder of 20 small flows run by the shell as built at --jobs 1 and at
// --jobs 8, alternated, and the HTML page of 20 flows with 100 screenshots. Targets: the folder at
// 8 jobs in under a third of its time at 1; the page written in under 1 s.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "Foundation/AtomicFileWrite.h"
#include "RunFolder.h"
#include "runner/HTMLReport.h"

namespace {

namespace fs = std::filesystem;

// Sets both the number of flow files and the number of flows in the report. The benchmark's name
// and the printed line spell out 20 themselves, so they have to change with it.
constexpr int kFlows = 20;

// The run's own folder, removed when the benchmark ends, so two runs at once never meet, with
// its folder of flows.
const bench::RunFolder& workspace() {
  // Made on the first call, which main makes through writeFlows, and destroyed after main returns,
  // so it outlives both benchmarks.
  static const bench::RunFolder folder("orvanta-suite-bench");
  return folder;
}

void writeFlows() {
  fs::create_directories(workspace().path() / "flows");
  for (int i = 0; i < kFlows; ++i) {
    // Counting from 100 keeps the numbers three digits wide, so sorting by name, flow-100 to
    // flow-119, is also numeric order.
    std::ofstream flow(workspace().path() / "flows" /
                       ("flow-" + std::to_string(100 + i) + ".yaml"));
    flow << "steps:\n  - assertVisible: Count 0\n";
    for (int tap = 1; tap <= 5; ++tap)
      flow << "  - tapOn: Next\n  - assertVisible: Count " << tap << "\n";
    flow << "  - exit\n";
  }
}

double runFolder(int jobs) {
  std::vector<std::string> arguments = {ORVANTA_APP "/Orvanta",
                                        "--bundle",
                                        FLOW_BUNDLE,
                                        "--flow",
                                        (workspace().path() / "flows").string(),
                                        "--jobs",
                                        std::to_string(jobs),
                                        "--timeout",
                                        "60"};
  const auto run = bench::runProcess(arguments);
  // No real run takes negative time, so -1 marks a failure; callers must test for it before
  // recording.
  return run.status == 0 ? run.seconds : -1;
}

// Seconds of each successful run by job count, kept outside the benchmark function because main
// reads them after all runs.
std::map<int, std::vector<double>> folderTimes;

void BM_FolderOfFlows(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double seconds = runFolder(jobs);
    if (seconds < 0) return state.SkipWithError("the folder of flows failed");
    folderTimes[jobs].push_back(seconds);
    state.SetIterationTime(seconds);
  }
}

// The flows and their files are built before the loop, so only rendering and writing the page are
// timed.
void BM_HTMLReportOf20FlowsWith100Screenshots(benchmark::State& state) {
  const fs::path shots = workspace().path() / "shots";
  std::vector<orvanta::HTMLFlow> flows;
  for (int i = 0; i < kFlows; ++i) {
    orvanta::HTMLFlow flow;
    flow.suite.name = "flow-" + std::to_string(i);
    // Flows 0, 5, 10 and 15 fail, so the page shows both outcomes.
    flow.passed = i % 5 != 0;
    flow.screenshots = shots / flow.suite.name;
    fs::create_directories(*flow.screenshots);
    // Twelve cases match the steps writeFlows gives a flow: 1 check, 5 taps with a check each, and
    // the exit.
    for (int step = 0; step < 12; ++step) {
      orvanta::JUnitCase c;
      c.name = "tapOn: Next " + std::to_string(step);
      c.seconds = 0.01;
      flow.suite.cases.push_back(c);
    }
    flow.suite.systemOut = std::string(2000, 'x') + "\n";
    for (int shot = 0; shot < 5; ++shot)
      std::ofstream(*flow.screenshots / ("shot-" + std::to_string(shot) + ".png")) << "png";
    flows.push_back(std::move(flow));
  }
  const fs::path page = workspace().path() / "page.html";
  for (auto _ : state) {
    const auto error =
        orvanta::writeFileAtomically(page, orvanta::htmlReport(flows, workspace().path()));
    if (error) return state.SkipWithError("the page could not be written");
  }
}

// Sorts its own copy. With an even count it takes the upper middle: 0.3 and 0.5 give 0.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

// The arguments are repeated in turn so that a slow drift of the machine falls on both job counts.
BENCHMARK(BM_FolderOfFlows)
    ->Arg(1)
    ->Arg(8)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HTMLReportOf20FlowsWith100Screenshots)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  writeFlows();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A job count without successful runs, as when a filter skips the benchmark, gives 0, and the
  // check below then avoids dividing by it.
  const double one = median(folderTimes[1]), eight = median(folderTimes[8]);
  if (one > 0 && eight > 0)
    std::printf(
        "20 flows: --jobs 8 takes %.2fx the time of --jobs 1 (%.0f ms against %.0f ms; "
        "target under 0.33x)\n",
        eight / one, eight * 1000, one * 1000);
  return 0;
}
