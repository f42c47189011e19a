// Fetch of a 16 MiB body read with arrayBuffer(), in the shell as built and in Node.js, against
// the same local server (server.js, on 127.0.0.1), in alternating runs of fetch.js on both sides;
// prints the medians of each fetch's time and their ratio. Run: fetch_bench [runs]

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BenchProcess.h"

namespace {

std::vector<double> times(const bench::RunResult& run) {
  auto json = nlohmann::json::parse(run.output, nullptr, false);
  std::vector<double> out;
  if (json.is_array())
    for (const auto& t : json) out.push_back(t.get<double>());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  FILE* server = popen("exec node " FETCH_DIR "/server.js", "r");
  int port = 0, pid = 0;
  if (!server || std::fscanf(server, "%d %d", &port, &pid) != 2) {
    std::fprintf(stderr, "the server did not start (node on the PATH?)\n");
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  const std::string dataDir = "/tmp/orvanta-fetch-bench";
  std::vector<double> ours, theirs;
  for (int i = 0; i < runs; ++i) {
    const auto shell = bench::runProcess({ORVANTA_APP "/Orvanta", "--bundle", FETCH_DIR "/fetch.js",
                                          "--data-dir", dataDir, "--open-url", url});
    const auto node = bench::runProcess({"node", FETCH_DIR "/fetch.js", url});
    const auto a = times(shell), b = times(node);
    if (shell.status != 0 || node.status != 0 || a.empty() || b.empty()) {
      std::fprintf(stderr, "a run failed: shell %d, node %d\n", shell.status, node.status);
      return 1;
    }
    ours.insert(ours.end(), a.begin(), a.end());
    theirs.insert(theirs.end(), b.begin(), b.end());
  }
  std::filesystem::remove_all(dataDir);
  kill(pid, SIGTERM);
  pclose(server);
  std::printf("medians of %zu fetches each, in %d alternating runs\n", ours.size(), runs);
  bench::printTable("Node.js", {{"fetch of 16 MiB, arrayBuffer()", bench::median(ours),
                                 bench::median(theirs), "ms", 1.1}});
  return 0;
}
