// From process start to the script's "main" running, and the peak memory of the run, for the
// shell as built (build/Orvanta.app/Orvanta) on a bundle that exits as soon as "main" runs.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

extern char** environ;

namespace {

void BM_LaunchToMain(benchmark::State& state) {
  std::string app = ORVANTA_APP "/Orvanta";
  std::string bundle = LAUNCH_BUNDLE;
  std::string dataDir = "/tmp/orvanta-launch-bench";
  long peakKiB = 0;
  for (auto _ : state) {
    int out[2];
    if (pipe(out) != 0) state.SkipWithError("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {app.c_str(),  "--bundle",      bundle.c_str(),
                          "--data-dir", dataDir.c_str(), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, app.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      state.SkipWithError("spawn");
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
    }
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    if (usage.ru_maxrss > peakKiB) peakKiB = usage.ru_maxrss;
  }
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}
BENCHMARK(BM_LaunchToMain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
