#pragma once
// What the side-by-side benchmarks share: running a program to its end while timing it and
// reading its peak memory, medians, and the ratio table they print.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct RunResult {
  double seconds = 0;  // from spawn to exit
  double peakMiB = 0;  // the child's peak resident memory
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string output;  // standard output
};

// Runs argv[0] with argv, standard error passed through.
inline RunResult runProcess(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  RunResult result;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
}

// One row of the comparison: the shell's figure, the anchor's, and how far apart they are.
struct Row {
  std::string work;
  double shell;
  double anchor;
  std::string unit;
  double target;  // the ratio to stay under
};

inline void printTable(const std::string& anchorName, const std::vector<Row>& rows) {
  std::printf("%-46s %14s %14s %8s %8s\n", "work", "this shell", anchorName.c_str(), "ratio",
              "target");
  for (const auto& r : rows) {
    const double ratio = r.anchor > 0 ? r.shell / r.anchor : 0;
    std::printf("%-46s %10.3f %-3s %10.3f %-3s %7.2fx %7.2fx%s\n", r.work.c_str(), r.shell,
                r.unit.c_str(), r.anchor, r.unit.c_str(), ratio, r.target,
                ratio <= r.target ? "" : "  (over)");
  }
}

}  // namespace bench
