/*
 * Runs many flows by starting this same executable once for each flow and merging what the
 * processes leave behind. `plan` checks every flow and gives each its folders before `runSuite`
 * starts the first one. The main loop fills the free job slots, waits for one process to end, and
 * turns its report and output into a suite. `runs` and `suites` are parallel lists joined by
 * index, so the reports keep the planned order however the flows finish. Exceptions end up in
 * `runFlowSuiteIfAsked`, which prints one line and gives status 2.
 */
#include "runner/FlowSuite.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "Foundation/AtomicFileWrite.h"
#include "runner/FlowProcess.h"
#include "runner/FlowSuiteOptions.h"
#include "runner/HTMLReport.h"
#include "runner/JUnitReport.h"
#include "simulator/Flow.h"

namespace orvanta {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct FlowRun {
  fs::path file;
  std::string folderName;  // its screenshots' folder, unique within the run
  fs::path work;           // its report, output and (without --data-dir) container
  fs::path container;
  std::optional<fs::path> screenshots;
  std::map<fs::path, fs::file_time_type> earlierPictures;  // in `screenshots` before it ran
  Clock::time_point started;
  // Wall time from just before the start until the process is reaped; it includes the app's
  // launch.
  double seconds = 0;
  FlowProcessEnd end;
};

// A failure that stops the whole run, thrown with the line to print for it.
struct Problem {
  std::string line;
};

fs::path absoluteOrProblem(const std::string& given, const char* option) {
  std::error_code ec;
  fs::path path = fs::absolute(given, ec);
  if (ec) throw Problem{std::string(option) + ": cannot use that path"};
  return path;
}

// The last line that is not empty: "a\nb\n\n" gives "b". Text without one gives an empty string,
// which `suiteOf` uses to fall back to the exit status.
std::string lastLine(const std::string& text) {
  std::istringstream lines(text);
  std::string line, last;
  while (std::getline(lines, line))
    if (!line.empty()) last = line;
  return last;
}

// A file that cannot be opened gives an empty string, so a process that left no output needs no
// special case.
std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// What the flow's process left, as its suite: its own report where it wrote one, with how the
// process ended added where the report does not already say it.
JUnitSuite suiteOf(const FlowRun& run) {
  const std::string output = contentOf(run.work / "output.log");
  auto suites = readJUnitReport(run.work / "report.xml");
  JUnitSuite suite;
  if (suites) {
    suite = std::move(suites->front());
  } else {
    // No readable report, as when the app died before writing it: the suite is named after the
    // flow's file and timed from outside.
    suite.name = run.file.stem().string();
    suite.seconds = run.seconds;
  }
  // The raw output is used only where the report carries no output of its own.
  if (suite.systemErr.empty() && suite.systemOut.empty()) suite.systemErr = output;
  const bool passed = run.end.status == 0;
  // The process failed but no case says so. A failed case is added so that the merged report shows
  // the failure; its message prefers the signal, then the last line of output, then the exit
  // status.
  if (!passed && !suite.failed()) {
    JUnitCase ending;
    ending.name = "the app process";
    ending.className = suite.name;
    ending.seconds = run.seconds;
    ending.status = JUnitCase::Status::failed;
    ending.type = "process";
    ending.message = run.end.signal ? "the app process was ended by " + signalName(run.end.signal)
                     : lastLine(output).empty()
                         ? "the app process exited with status " + std::to_string(run.end.status)
                         : lastLine(output);
    suite.cases.push_back(std::move(ending));
  } else if (run.end.signal) {
    // The step the report names as unfinished is where it died; say how.
    for (auto& c : suite.cases)
      if (c.status == JUnitCase::Status::failed)
        c.message += " (the app process was ended by " + signalName(run.end.signal) + ")";
  }
  return suite;
}

// Whether the file is a YAML list alone, as the files runFlow runs may be.
bool isBareCommandList(const fs::path& file) {
  // Serves only to add a hint to a load error, so a file that is over 1 MiB, unreadable or not
  // valid YAML simply gives false.
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > 1024 * 1024) return false;
  try {
    const auto documents = YAML::LoadAllFromFile(file.string());
    return documents.size() == 1 && documents[0].IsSequence();
  } catch (const YAML::Exception&) {
    return false;
  }
}

std::vector<FlowRun> plan(const FlowSuiteOptions& options, const fs::path& work) {
  // The shard is taken from the full ordered list, so separate shards agree on the split only when
  // they see the same files in the same order.
  auto files = shardOf(flowFiles(options.flows), options.shardIndex, options.shardCount);
  std::optional<fs::path> screenshots, dataDir;
  if (options.screenshots) screenshots = absoluteOrProblem(*options.screenshots, "--screenshots");
  if (options.dataDir) dataDir = absoluteOrProblem(*options.dataDir, "--data-dir");
  std::set<std::string> names;
  std::vector<FlowRun> runs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A flow that cannot be read stops the run before any flow starts, as for a single flow.
    try {
      (void)Flow::load(files[i], options.environment);
    } catch (const Flow::Error& error) {
      throw Problem{files[i].filename().string() + ": " + error.what() +
                    (isBareCommandList(files[i])
                         ? "; a list of commands for runFlow belongs in a subfolder, which a "
                           "folder's run leaves out"
                         : "")};
    }
    FlowRun run;
    run.file = files[i];
    std::string name = files[i].stem().string();
    // Flows from different folders may share a file name: three files called login.yaml become
    // "login", "login-2" and "login-3". The name must be settled here, since the screenshots'
    // folder and the container are both made from it.
    for (int n = 2; !names.insert(name).second; ++n)
      name = files[i].stem().string() + "-" + std::to_string(n);
    run.folderName = name;
    // Numbered by position from 1, so it is unique without regard to the name.
    run.work = work / std::to_string(i + 1);
    fs::create_directories(run.work);
    if (dataDir) {
      fs::create_directories(*dataDir);
      // mkdtemp writes the real name over the X's in this string, which then is the container's
      // path. A new folder each time keeps the container empty even when the data folder holds
      // those of earlier runs.
      std::string pattern = (*dataDir / (name + "-XXXXXX")).string();
      if (!::mkdtemp(pattern.data())) throw Problem{"--data-dir: cannot make a container there"};
      run.container = pattern;
    } else {
      run.container = run.work / "data";
      fs::create_directories(run.container);
    }
    // Only the path is settled here; the folder is made just before the flow starts.
    if (screenshots) run.screenshots = *screenshots / name;
    runs.push_back(std::move(run));
  }
  return runs;
}

// The child gets a single --flow that names a file and none of the options that ask for many
// flows, so it runs as a single app and does not start a suite of its own.
std::vector<std::string> argumentsOf(const FlowSuiteOptions& options, const FlowRun& run) {
  std::vector<std::string> arguments = options.passedOn;
  arguments.insert(arguments.end(),
                   {"--flow", run.file.string(), "--data-dir", run.container.string(), "--report",
                    (run.work / "report.xml").string()});
  if (run.screenshots)
    arguments.insert(arguments.end(), {"--screenshots", run.screenshots->string()});
  return arguments;
}

void tell(const FlowRun& run, const JUnitSuite& suite) {
  const bool passed = run.end.status == 0;
  std::string line = passed ? "PASS " : "FAIL ";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", run.seconds);
  line += suite.name + " (" + seconds + " s)";
  // Only the first failed case is told, to keep each flow to one line, such as "FAIL login (3.27
  // s): " and the message.
  if (!passed)
    for (const auto& c : suite.cases)
      if (c.status == JUnitCase::Status::failed) {
        line += ": " + c.message;
        break;
      }
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Owns the folder that holds each flow's report and output, and its container unless --data-dir
// places that elsewhere. A relative or empty TMPDIR is passed over for /tmp.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        (fs::path(base && *base == '/' ? base : "/tmp") / "orvanta-flows-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw Problem{"cannot make a temporary folder for the flows"};
    path_ = pattern;
  }
  ~TemporaryFolder() {
    // Errors are dropped, since an exception leaving a destructor would end the process.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A report's file, its folder made and writable, checked before any flow runs.
fs::path reportFile(const std::string& given, const char* option) {
  const fs::path file = absoluteOrProblem(given, option);
  std::error_code ec;
  // A failure here is not looked at directly: a folder that could not be made fails the access
  // check below. A path ending in a slash has no file name and is refused as well.
  fs::create_directories(file.parent_path(), ec);
  if (file.filename().empty() || fs::is_directory(file, ec) ||
      ::access(file.parent_path().c_str(), W_OK) != 0)
    throw Problem{std::string(option) + ": cannot write a file there"};
  return file;
}

// How the run went: the exit status, or the signal that stopped it.
struct SuiteEnd {
  int status = 0;
  int stopSignal = 0;
};

// Plans the flows, runs up to `jobs` of them at once and writes the reports at the end. The report
// paths come first, so that a bad one is found before any flow has cost time.
SuiteEnd runSuite(const FlowSuiteOptions& options) {
  std::optional<fs::path> report, html;
  if (options.report) report = reportFile(*options.report, "--report");
  if (options.reportHTML) html = reportFile(*options.reportHTML, "--report-html");
  // Made first, so that a second stop signal, held until it goes, finds the work folder removed.
  FlowProcessSignals signals;
  TemporaryFolder work;
  auto runs = plan(options, work.path());
  // Not an error: with 3 flows, shard 5 of 5 is empty, the loop is skipped, any reports asked for
  // are written without flows and the status is 0.
  if (runs.empty())
    std::fprintf(stderr, "Orvanta: shard %zu of %zu holds no flows\n", options.shardIndex,
                 options.shardCount);

  std::string program(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
  if (length <= 0) throw Problem{"cannot find the shell's own executable"};
  // readlink adds no terminating zero and tells only the length, so the buffer is cut to it.
  program.resize(static_cast<std::size_t>(length));

  // Each live process id with its index in `runs` and `suites`.
  std::map<pid_t, std::size_t> running;
  std::vector<JUnitSuite> suites(runs.size());
  std::size_t next = 0, failed = 0;
  int stopSignal = 0;
  // After a stop no flow is started, but the loop goes on until the running ones have been reaped,
  // so that they too are reported.
  while ((!stopSignal && next < runs.size()) || !running.empty()) {
    while (!stopSignal && next < runs.size() && running.size() < options.jobs) {
      auto& run = runs[next];
      if (run.screenshots) {
        fs::create_directories(*run.screenshots);
        // Noted before the process starts, while the folder still holds only what earlier runs
        // left.
        run.earlierPictures = picturesIn(*run.screenshots);
      }
      run.started = Clock::now();
      const pid_t pid =
          startFlowProcess(program, argumentsOf(options, run), run.work / "output.log");
      if (pid < 0) throw Problem{"cannot start an app process for " + run.file.string()};
      running.emplace(pid, next++);
    }
    FlowProcessEnd end;
    // Remembers whether a stop had already come, so that only the first one is announced and sent
    // on to the children.
    const int stopped = stopSignal;
    const pid_t pid = waitForFlowProcess(end, stopSignal);
    if (stopSignal && !stopped) {
      // Told to stop: the running flows are ended the same way and reported as such, and no
      // other flow starts.
      std::fprintf(stderr, "Orvanta: stopped by %s; ending the flows that are running\n",
                   signalName(stopSignal).c_str());
      for (const auto& [child, index] : running) ::kill(child, stopSignal);
    }
    if (pid < 0) break;
    const auto found = running.find(pid);
    // A wait cut short by a stop signal gives 0, which is no key of the map; the loop then goes
    // back to reaping.
    if (found == running.end()) continue;
    auto& run = runs[found->second];
    running.erase(found);
    run.end = end;
    run.seconds = std::chrono::duration<double>(Clock::now() - run.started).count();
    suites[&run - runs.data()] = suiteOf(run);
    // Adds 1 for any status but 0; a flow ended by a signal has status -1 and counts too.
    failed += run.end.status != 0;
    tell(run, suites[&run - runs.data()]);
  }

  // Flows that never started are left out of the reports.
  runs.resize(next);
  // Cut to the same length as `runs`, because the loop below pairs them by index. A stop after 3
  // of 10 flows have started leaves 3 of each.
  suites.resize(next);
  std::vector<HTMLFlow> pages;
  for (std::size_t i = 0; i < runs.size(); ++i)
    pages.push_back({suites[i], runs[i].file, runs[i].end.status == 0, runs[i].screenshots,
                     runs[i].earlierPictures});
  // A true result means that the write failed. That is told, and the exit status still speaks only
  // for the flows.
  if (report) {
    if (writeFileAtomically(*report, junitReportXML("flows", suites)))
      std::fprintf(stderr, "Orvanta: --report: cannot write %s\n", report->c_str());
  }
  if (html) {
    if (writeFileAtomically(*html, htmlReport(pages, html->parent_path())))
      std::fprintf(stderr, "Orvanta: --report-html: cannot write %s\n", html->c_str());
  }
  std::string where;
  if (report) where += "; report " + report->string();
  if (html) where += "; page " + html->string();
  if (options.screenshots) where += "; screenshots in " + *options.screenshots;
  std::fprintf(stderr, "Orvanta: %zu %s: %zu passed, %zu failed%s\n", runs.size(),
               runs.size() == 1 ? "flow" : "flows", runs.size() - failed, failed, where.c_str());
  return {failed ? 1 : 0, stopSignal};
}

}  // namespace

std::optional<int> runFlowSuiteIfAsked(const std::vector<std::string>& arguments) {
  if (!FlowSuiteOptions::wanted(arguments)) return std::nullopt;
  // --help and --version answer whatever else the line says.
  for (const auto& argument : arguments)
    if (argument == "--help" || argument == "--version") return std::nullopt;
  try {
    const SuiteEnd end = runSuite(FlowSuiteOptions::parse(arguments));
    if (!end.stopSignal) return end.status;
    // Ends as the signal would have ended it, once its flows are ended and its files removed.
    ::signal(end.stopSignal, SIG_DFL);
    ::raise(end.stopSignal);
    // Reached only if the raised signal does not end the process, for example because the caller
    // had it blocked; SIGTERM, 15, then gives 143.
    return 128 + end.stopSignal;
  } catch (const FlowSuiteOptions::Error& error) {
    std::fprintf(stderr, "Orvanta: %s\n", error.what());
  } catch (const Problem& problem) {
    std::fprintf(stderr, "Orvanta: %s\n", problem.line.c_str());
  } catch (const fs::filesystem_error& error) {
    std::fprintf(stderr, "Orvanta: %s\n", error.what());
  }
  return 2;
}

}  // namespace orvanta
