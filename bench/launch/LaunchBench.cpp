// Launch to exit of the shell as built (build/Orvanta.app/Orvanta) on a bundle that only calls
// host.exit(0), against a C program that creates one JavaScriptCore context and evaluates "1", in
// alternating runs; prints the medians of time and peak memory, and their ratios.
// Run: launch_bench [repetitions]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "RunFolder.h"

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 30;
  const bench::RunFolder folder("orvanta-launch-bench");
  const std::string dataDir = folder / "data";
  const std::vector<std::string> shell = {ORVANTA_APP "/Orvanta", "--bundle", LAUNCH_BUNDLE,
                                          "--data-dir", dataDir};
  const std::vector<std::string> anchor = {JSC_ANCHOR};
  std::vector<double> ourTime, theirTime, ourMemory, theirMemory;
  for (int i = 0; i < repetitions; ++i) {
    const auto ours = bench::runProcess(shell);
    const auto theirs = bench::runProcess(anchor);
    if (ours.status != 0 || theirs.status != 0) {
      std::fprintf(stderr, "a run failed: shell %d, anchor %d\n", ours.status, theirs.status);
      return 1;
    }
    ourTime.push_back(ours.seconds * 1000);
    theirTime.push_back(theirs.seconds * 1000);
    ourMemory.push_back(ours.peakMiB);
    theirMemory.push_back(theirs.peakMiB);
  }
  std::printf("medians of %d alternating runs (shell %.1f to %.1f ms, anchor %.1f to %.1f ms)\n",
              repetitions, bench::quantile(ourTime, 0), bench::quantile(ourTime, 1),
              bench::quantile(theirTime, 0), bench::quantile(theirTime, 1));
  bench::printTable("one JSC context", {{"launch to exit, time", bench::median(ourTime),
                                         bench::median(theirTime), "ms", 1.3},
                                        {"launch to exit, peak memory", bench::median(ourMemory),
                                         bench::median(theirMemory), "MiB", 1.3}});
  return 0;
}
