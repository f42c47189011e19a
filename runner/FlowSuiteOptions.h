#pragma once
// The command line of a run of many flows: several --flow options, a folder of flows, --jobs,
// shards or an HTML report. Such a run starts no app itself; it runs each flow in an app process
// of its own and gathers their reports. Every other option is handed to each of those processes.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

struct FlowSuiteOptions {
  std::vector<std::string> flows;  // as given: files or folders
  std::size_t jobs = 1;
  std::size_t shardIndex = 1;  // from 1
  std::size_t shardCount = 1;
  std::optional<std::string> report;
  std::optional<std::string> reportHTML;
  std::optional<std::string> screenshots;
  std::optional<std::string> dataDir;
  std::map<std::string, std::string> environment;  // -e NAME=VALUE, for reading the flows
  std::vector<std::string> passedOn;  // the options each flow's process gets as they were given

  // One line naming the option and what it takes.
  class Error : public std::invalid_argument {
   public:
    using std::invalid_argument::invalid_argument;
  };

  // Whether the arguments (after the program name) ask for a run of many flows: --flow given more
  // than once or naming a folder, --jobs, --shard-index, --shard-count or --report-html.
  static bool wanted(const std::vector<std::string>& arguments);

  // Reads the arguments after the program name (arguments[0]). Throws Error.
  static FlowSuiteOptions parse(const std::vector<std::string>& arguments);
};

// The flow files the options name, in order: a folder gives its *.yaml and *.yml files in name
// order (not config.yaml, not subfolders). Throws FlowSuiteOptions::Error for a flow that is not
// there or a folder without flows.
std::vector<std::filesystem::path> flowFiles(const std::vector<std::string>& given);

// The flows of shard `index` of `count`: every count-th flow from the index-th on, so the parts
// differ by at most one flow and the same folder splits the same way on every machine.
std::vector<std::filesystem::path> shardOf(const std::vector<std::filesystem::path>& flows,
                                           std::size_t index, std::size_t count);

}  // namespace orvanta
