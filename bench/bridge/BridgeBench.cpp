// Round trips from JavaScript to a trivial module function on the main queue and back, through
// the real script host and module bridge, against the same loops awaiting JavaScriptCore
// promises resolved on a microtask. Run: bridge_bench [--bundle bench/bridge/bridge.jsbundle]

#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchProcess.h"
#include "ModuleBridge/Module.h"
#include "ModuleBridge/ModulesProvider.h"
#include "ScriptBenchAppDelegate.h"
#include "UIKit/UIApplicationMain.h"
#include "modules/KeepAwake/KeepAwakeModule.h"

namespace orvanta {

namespace {

using Clock = std::chrono::steady_clock;

// Main queue only.
struct Record {
  bool on = false;
  // One time stamp for each echo call made while recording is on, in order of arrival.
  std::vector<Clock::time_point> arrivals;
  ScriptDictionary figures;
} record;

// Whole numbers may arrive from the script as integers and others as doubles; both come out as
// double, so 12 becomes 12.0.
std::vector<double> numbers(const ScriptValue& list) {
  std::vector<double> out;
  for (const auto& v : list.as<ScriptArray>())
    out.push_back(v.is<double>() ? v.as<double>() : static_cast<double>(v.as<std::int64_t>()));
  return out;
}

}  // namespace

// The bundle's side of the measurement: it calls echo in its loops, switches native time stamps
// with record and hands over its own timings with report. All three work on the shared record.
class BenchModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override {
    ModuleDefinition d;
    d.scriptName("Bench");
    d.asyncFunction("echo", [](std::int64_t n) {
      if (record.on) record.arrivals.push_back(Clock::now());
      return n;
    });
    d.asyncFunction("record", [](bool on) {
      record.on = on;
      // Room for 65,536 arrivals is set aside beforehand, so that up to that number no
      // reallocation falls inside a timed trip.
      if (on) record.arrivals.reserve(1 << 16);
    });
    d.asyncFunction("report", [](ScriptDictionary figures) { record.figures = figures; });
    return d;
  }
};

// Bears the name the bridge looks up, so it stands in for the application's own registry and must
// not be linked together with it.
class AppModulesProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<BenchModule>(), std::nullopt},
            {moduleClass<KeepAwakeModule>(), std::nullopt}};
  }
};
NS_REGISTER_CLASS(AppModulesProvider);

NS_REGISTER_CLASS(ScriptBenchAppDelegate);

void printFigures() {
  auto& f = record.figures;
  if (f.empty()) {
    std::fprintf(stderr, "the bundle reported no figures\n");
    return;
  }
  std::vector<double> trips;
  // The gap between neighbouring arrivals is one full trip: back to the script and in again.
  // Arrivals at 0, 20 and 45 us give trips of 20 and 25; fewer than two arrivals give none.
  for (std::size_t i = 1; i < record.arrivals.size(); ++i)
    trips.push_back(
        std::chrono::duration<double, std::micro>(record.arrivals[i] - record.arrivals[i - 1])
            .count());
  std::printf("medians of %zu alternating repetitions, microseconds a call\n",
              f["sequential"].as<ScriptArray>().size());
  // The last number in each row is the highest accepted ratio to the anchor: 10 us against 2.5 us
  // is 4.00x, within the 5 of the first row.
  bench::printTable(
      "JSC microtask",
      {{"one call at a time (KeepAwake.isActive)", bench::median(numbers(f["sequential"])),
        bench::median(numbers(f["anchorSequential"])), "us", 5},
       {"100,000 calls in flight", bench::median(numbers(f["inFlight"])),
        bench::median(numbers(f["anchorInFlight"])), "us", 3}});
  std::printf("100,000 listeners added and removed: %.0f ms\n",
              bench::median(numbers(f["listenerChurn"])));
  // With 1,000 trips the 99th percentile is the sorted value at index 990.
  const double p50 = bench::median(trips), p99 = bench::quantile(trips, 0.99);
  std::printf(
      "single round trips timed natively: median %.2f us, 99th percentile %.2f us (%.2fx "
      "the median, target under 4x)\n",
      p50, p99, p50 > 0 ? p99 / p50 : 0);
  // Past the spin, a round trip has had to wake a thread: how often that happens is the tail.
  std::size_t woken = 0;
  for (double t : trips) woken += t > 50;
  std::printf("round trips over 50 us: %zu of %zu (%.2f %%); 99.9th percentile %.2f us\n", woken,
              trips.size(), trips.empty() ? 0.0 : 100.0 * woken / trips.size(),
              bench::quantile(trips, 0.999));
}

}  // namespace orvanta

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string bundle = BRIDGE_BUNDLE;
  std::string flag = "--bundle";
  bool hasBundle = false;
  for (int i = 1; i < argc; ++i) hasBundle = hasBundle || flag == argv[i];
  // The default bundle is added only when no argument is exactly the flag. The added pointers
  // refer to the local strings above, which outlive the run.
  if (!hasBundle) {
    args.push_back(flag.data());
    args.push_back(bundle.data());
  }
  args.push_back(nullptr);
  // The closing null is not counted: a bare command line grows to three arguments and a null, and
  // 3 is passed.
  const int status = UIApplicationMain(static_cast<int>(args.size()) - 1, args.data(), nullptr,
                                       "ScriptBenchAppDelegate");
  // The figures are read once the application has returned, when the script has finished
  // reporting.
  orvanta::printFigures();
  return status;
}
