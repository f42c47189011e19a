// SQLite through the shell (the Orvanta app running sqlite.jsbundle) against Python's sqlite3
// doing the same work (sqlite_anchor.py), in alternating runs; prints the medians and ratios. The
// peak memory of five large queries in a row is a pair of processes of its own (queries.jsbundle
// and queries_anchor.py), since a process's peak covers everything it did.
// Run: sqlite_bench [repetitions]

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "RunFolder.h"

namespace {

// Runs the two programs in turn, takes the timings that each prints as a JSON object, gathers them
// by key and prints both sets of medians. A failed run ends the process with status 1 before the
// table is printed.
std::map<std::string, double> timings(const bench::RunResult& run, const char* who) {
  if (run.status != 0) {
    std::fprintf(stderr, "%s failed with status %d\n", who, run.status);
    std::exit(1);
  }
  // Starting at the last opening brace drops any text printed earlier. The object must be flat:
  // {"a":{"b":1}} would be cut to {"b":1}}, which does not parse.
  const auto line = run.output.substr(run.output.rfind('{'));
  return nlohmann::json::parse(line).get<std::map<std::string, double>>();
}

double peakMiB(const bench::RunResult& run, const char* who) {
  timings(run, who);  // that it did the work
  return run.peakMiB;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 5;
  const bench::RunFolder folder("orvanta-sqlite-bench");
  const std::string dataDir = folder / "data";
  const std::vector<std::string> shell = {ORVANTA_APP "/Orvanta", "--bundle", SQLITE_BUNDLE,
                                          "--data-dir", dataDir};
  const std::vector<std::string> anchor = {"python3", SQLITE_ANCHOR};
  const std::vector<std::string> shellQueries = {ORVANTA_APP "/Orvanta", "--bundle",
                                                 QUERIES_BUNDLE, "--data-dir", dataDir};
  const std::vector<std::string> anchorQueries = {"python3", QUERIES_ANCHOR, folder.path()};
  std::map<std::string, std::vector<double>> ours, theirs;
  for (int i = 0; i < repetitions; ++i) {
    for (const auto& [key, value] : timings(bench::runProcess(shell), "the shell"))
      ours[key].push_back(value);
    for (const auto& [key, value] : timings(bench::runProcess(anchor), "python3"))
      theirs[key].push_back(value);
    ours["queriesPeak"].push_back(peakMiB(bench::runProcess(shellQueries), "the shell"));
    theirs["queriesPeak"].push_back(peakMiB(bench::runProcess(anchorQueries), "python3"));
  }
  std::printf("medians of %d alternating runs\n", repetitions);
  bench::printTable("python3 sqlite3",
                    {{"executeTransaction of 100,000 inserts, first call",
                      bench::median(ours["transaction"]), bench::median(theirs["transaction"]), "s",
                      1.6},
                     {"executeMany of 100,000 inserts", bench::median(ours["executeMany"]),
                      bench::median(theirs["executeMany"]), "s", 1.3},
                     {"execute per row, awaited, in BEGIN/COMMIT", bench::median(ours["perRow"]),
                      bench::median(theirs["perRow"]), "us", 6},
                     {"executeSync per row, in BEGIN/COMMIT", bench::median(ours["perRowSync"]),
                      bench::median(theirs["perRowSync"]), "us", 2},
                     {"query of 100,000 rows as objects", bench::median(ours["query"]),
                      bench::median(theirs["query"]), "s", 1.2},
                     {"peak memory, five 1,000,000-row queries", bench::median(ours["queriesPeak"]),
                      bench::median(theirs["queriesPeak"]), "MiB", 1.5}});
  return 0;
}
