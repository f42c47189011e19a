// Launch to exit of the example bundle with a source map beside it, against the same bundle
// without one, in alternating runs: a map is read only when an error is printed, so the two
// should not differ beyond noise. Each run is a flow of one `exit` step, which waits for the
// app's start. Prints the medians and their ratio.
// Run: sourcemap_launch_bench [repetitions]

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchProcess.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 30;
  gchar* made = g_dir_make_tmp("orvanta-sourcemap-bench-XXXXXX", nullptr);
  if (!made) return 1;
  const fs::path folder = made;
  g_free(made);
  std::stringstream source;
  source << std::ifstream(EXAMPLE_BUNDLE).rdbuf();
  std::ofstream(folder / "plain.jsbundle") << source.str();
  std::ofstream(folder / "mapped.jsbundle")
      << source.str() << "\n//# sourceMappingURL=mapped.jsbundle.map\n";
  // One mapping a line, as a bundler's identity map for the example has.
  std::string mappings = "AAAA";
  for (char c : source.str())
    if (c == '\n') mappings += ";AACA";
  std::ofstream(folder / "mapped.jsbundle.map")
      << R"({"version":3,"sources":["main.js"],"names":[],"mappings":")" << mappings << "\"}";
  std::ofstream(folder / "exit.yaml") << "steps: [exit]\n";

  auto run = [&](const char* bundle) {
    return bench::runProcess({ORVANTA_APP "/Orvanta", "--bundle", (folder / bundle).string(),
                              "--data-dir", (folder / "data").string(), "--flow",
                              (folder / "exit.yaml").string()});
  };
  std::vector<double> mapped, plain;
  for (int i = 0; i < repetitions; ++i) {
    const auto withMap = run("mapped.jsbundle");
    const auto without = run("plain.jsbundle");
    if (withMap.status != 0 || without.status != 0) {
      std::fprintf(stderr, "a run failed: with a map %d, without %d\n", withMap.status,
                   without.status);
      fs::remove_all(folder);
      return 1;
    }
    mapped.push_back(withMap.seconds * 1000);
    plain.push_back(without.seconds * 1000);
  }
  fs::remove_all(folder);
  std::printf(
      "medians of %d alternating runs (with a map %.1f to %.1f ms, without %.1f to %.1f ms)\n",
      repetitions, bench::quantile(mapped, 0), bench::quantile(mapped, 1),
      bench::quantile(plain, 0), bench::quantile(plain, 1));
  bench::printTable("no source map", {{"example bundle, launch to exit", bench::median(mapped),
                                       bench::median(plain), "ms", 1.05}});
  return 0;
}
