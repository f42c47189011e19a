// A flow's own cost, side by side with the work it drives: the shell as built runs a counter
// bundle whose button a flow taps N times (each tap followed by a check that the new count shows),
// and the same bundle pressing its own button N times without a flow. The difference, divided by
// the flow's steps, is what each step costs beyond the script and its screen: the target is under
// 2 ms a step.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "RunFolder.h"

extern char** environ;

namespace {

constexpr int kTaps = 50;

const bench::RunFolder& runFolder() {
  static const bench::RunFolder folder("orvanta-flow-bench");
  return folder;
}

double runShell(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> shell(std::vector<std::string> extra) {
  std::vector<std::string> arguments = {
      ORVANTA_APP "/Orvanta", "--bundle",  FLOW_BUNDLE, "--data-dir",
      runFolder() / "data",   "--timeout", "60"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

std::string writeFlow() {
  const std::string path = runFolder() / "flow.yaml";
  std::ofstream flow(path);
  flow << "steps:\n  - assertVisible: Count 0\n";
  for (int i = 1; i <= kTaps; ++i)
    flow << "  - tapOn: Next\n  - assertVisible: Count " << i << "\n";
  flow << "  - exit\n";
  return path;
}

constexpr int kFlowSteps = 2 * kTaps + 2;

void BM_ScriptAlone(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds =
        runShell(shell({"--open-url", "flowbench://self?steps=" + std::to_string(kTaps)}));
    if (seconds < 0) state.SkipWithError("the shell failed");
    state.SetIterationTime(seconds);
  }
}

void BM_Flow(benchmark::State& state) {
  const std::string flow = writeFlow();
  for (auto _ : state) {
    const double seconds = runShell(shell({"--flow", flow}));
    if (seconds < 0) state.SkipWithError("the shell failed");
    state.SetIterationTime(seconds);
  }
  state.counters["steps"] = kFlowSteps;
}

// Both runs alternated within each iteration, so that drift in the machine's load hits both.
void BM_FlowOverheadPerStep(benchmark::State& state) {
  const std::string flow = writeFlow();
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    const double alone =
        runShell(shell({"--open-url", "flowbench://self?steps=" + std::to_string(kTaps)}));
    const double withFlow = runShell(shell({"--flow", flow}));
    if (alone < 0 || withFlow < 0) state.SkipWithError("the shell failed");
    const double perStep = (withFlow - alone) / kFlowSteps;
    state.SetIterationTime(perStep);
    total += perStep;
    ++runs;
  }
  state.counters["overhead_ms_per_step"] = runs ? 1000 * total / runs : 0;
  state.counters["target_ms"] = 2;
}

BENCHMARK(BM_ScriptAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Flow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FlowOverheadPerStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
