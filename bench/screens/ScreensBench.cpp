// The script's screens through the shell as built, side by side with runs that differ only in
// what is measured:
//   - a list of 1,000 rows rendered and its first screenshot taken, against a list of 10;
//   - 100 characters typed into a field whose every change renders the screen again, against 1:
//     the difference over 99 is a character's cost (the target is under 2 ms).
//
//   cmake -S . -B build-bench -G Ninja -DORVANTA_BENCH=ON && ninja -C build-bench screens_bench
//   build-bench/bench/screens/screens_bench

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A folder of this run's own, removed at the end.
struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "orvanta-screens-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data()) ? pattern : "";
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

double runShell(const std::vector<std::string>& extra) {
  std::vector<std::string> arguments = {ORVANTA_APP "/Orvanta",
                                        "--bundle",
                                        SCREENS_BUNDLE,
                                        "--data-dir",
                                        (scratch().path / "data").string(),
                                        "--timeout",
                                        "60"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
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

std::string writeFlow(const std::string& name, const std::string& steps) {
  const fs::path path = scratch().path / (name + ".yaml");
  std::ofstream(path) << "steps:\n" << steps << "  - exit\n";
  return path.string();
}

std::vector<std::string> listRun(int rows) {
  return {
      "--open-url",    "screensbench://rows?count=" + std::to_string(rows),
      "--flow",        writeFlow("list", "  - assertVisible: Row 1\n  - takeScreenshot: first\n"),
      "--screenshots", (scratch().path / "shots").string()};
}

std::vector<std::string> typingRun(int characters) {
  return {"--flow", writeFlow("typing" + std::to_string(characters),
                              "  - tapOn: Field\n  - inputText: " + std::string(characters, 'a') +
                                  "\n  - assertVisible: " + std::string(characters, 'a') + "\n")};
}

// Both runs alternated within each iteration, so that drift in the machine's load hits both.
void BM_ListOf1000RowsAgainst10(benchmark::State& state) {
  double large = 0, small = 0;
  for (auto _ : state) {
    const double ten = runShell(listRun(10));
    const double thousand = runShell(listRun(1000));
    if (ten < 0 || thousand < 0) state.SkipWithError("the shell failed");
    state.SetIterationTime(thousand);
    large += thousand;
    small += ten;
  }
  state.counters["rows10_ms"] = 1000 * small / state.iterations();
  state.counters["ratio"] = small > 0 ? large / small : 0;
}

void BM_TypingACharacter(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const double one = runShell(typingRun(1));
    const double hundred = runShell(typingRun(100));
    if (one < 0 || hundred < 0) state.SkipWithError("the shell failed");
    const double perCharacter = (hundred - one) / 99;
    state.SetIterationTime(perCharacter);
    total += perCharacter;
  }
  state.counters["ms_per_character"] = 1000 * total / state.iterations();
  state.counters["target_ms"] = 2;
}

BENCHMARK(BM_ListOf1000RowsAgainst10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_TypingACharacter)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
