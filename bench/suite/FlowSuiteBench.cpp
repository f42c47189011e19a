// Many flows at once: a folder of 20 small flows run by the shell as built at --jobs 1 and at
// --jobs 8, alternated, and the HTML page of 20 flows with 100 screenshots. Targets: the folder at
// 8 jobs in under a third of its time at 1; the page written in under 1 s.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Foundation/AtomicFileWrite.h"
#include "runner/HTMLReport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFlows = 20;

// The run's own folder, removed when the benchmark ends, so two runs at once never meet.
struct Workspace {
  fs::path path;
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "orvanta-suite-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
    fs::create_directories(path / "flows");
    for (int i = 0; i < kFlows; ++i) {
      std::ofstream flow(path / "flows" / ("flow-" + std::to_string(100 + i) + ".yaml"));
      flow << "steps:\n  - assertVisible: Count 0\n";
      for (int tap = 1; tap <= 5; ++tap)
        flow << "  - tapOn: Next\n  - assertVisible: Count " << tap << "\n";
      flow << "  - exit\n";
    }
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

double runFolder(int jobs) {
  std::vector<std::string> arguments = {ORVANTA_APP "/Orvanta", "--bundle", FLOW_BUNDLE,
                                        "--flow", (workspace().path / "flows").string(),
                                        "--jobs", std::to_string(jobs), "--timeout", "60"};
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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

void BM_HTMLReportOf20FlowsWith100Screenshots(benchmark::State& state) {
  const fs::path shots = workspace().path / "shots";
  std::vector<orvanta::HTMLFlow> flows;
  for (int i = 0; i < kFlows; ++i) {
    orvanta::HTMLFlow flow;
    flow.suite.name = "flow-" + std::to_string(i);
    flow.passed = i % 5 != 0;
    flow.screenshots = shots / flow.suite.name;
    fs::create_directories(*flow.screenshots);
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
  const fs::path page = workspace().path / "page.html";
  for (auto _ : state) {
    const auto error = orvanta::writeFileAtomically(page, orvanta::htmlReport(flows, workspace().path));
    if (error) return state.SkipWithError("the page could not be written");
  }
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

BENCHMARK(BM_FolderOfFlows)->Arg(1)->Arg(8)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HTMLReportOf20FlowsWith100Screenshots)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double one = median(folderTimes[1]), eight = median(folderTimes[8]);
  if (one > 0 && eight > 0)
    std::printf("20 flows: --jobs 8 takes %.2fx the time of --jobs 1 (%.0f ms against %.0f ms; "
                "target under 0.33x)\n",
                eight / one, eight * 1000, one * 1000);
  return 0;
}
