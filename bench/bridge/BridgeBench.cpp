// Awaits, round trips from JavaScript to a trivial module function on the main queue and back,
// and synchronous calls, through the real script host and module bridge, against the same loops
// in a bare JavaScriptCore context of the same process: no execution time limit, a promise
// resolved on a microtask for a module call, a function made with the engine's C API for a
// synchronous one. The two alternate. Run: bridge_bench [--bundle bench/bridge/bridge.jsbundle]
// (taskset -c 0,1 for two processors)

#include <JavaScriptCore/JavaScript.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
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

// The bare context, made on the main thread when first asked for and used only there.
class Anchor {
 public:
  Anchor() {
    ctx_ = JSGlobalContextCreate(nullptr);
    JSObjectRef global = JSContextGetGlobalObject(ctx_);
    define(global, "nativeEcho", &echo);
    JSObjectRef performance = JSObjectMake(ctx_, nullptr, nullptr);
    define(performance, "now", &now);
    setProperty(global, "performance", performance);
    std::ifstream in(BRIDGE_BUNDLE);
    std::stringstream text;
    text << in.rdbuf();
    evaluate(text.str());
  }
  // Microseconds an operation of the named loop.
  double run(const std::string& name) {
    evaluate("runAnchor('" + name + "')");
    JSStringRef key = JSStringCreateWithUTF8CString("anchorResult");
    JSValueRef value = JSObjectGetProperty(ctx_, JSContextGetGlobalObject(ctx_), key, nullptr);
    JSStringRelease(key);
    // The loops need nothing but microtasks, which have all run once the evaluation returns.
    if (!value || !JSValueIsNumber(ctx_, value)) {
      std::fprintf(stderr, "the anchor's %s did not finish\n", name.c_str());
      return 0;
    }
    return JSValueToNumber(ctx_, value, nullptr);
  }

 private:
  static JSValueRef echo(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t argc,
                         const JSValueRef argv[], JSValueRef* exception) {
    if (argc < 1) return JSValueMakeUndefined(ctx);
    return JSValueMakeNumber(ctx, JSValueToNumber(ctx, argv[0], exception));
  }
  static JSValueRef now(JSContextRef ctx, JSObjectRef, JSObjectRef, std::size_t,
                        const JSValueRef[], JSValueRef*) {
    return JSValueMakeNumber(
        ctx, std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count());
  }
  void define(JSObjectRef object, const char* name, JSObjectCallAsFunctionCallback callback) {
    JSStringRef key = JSStringCreateWithUTF8CString(name);
    setProperty(object, name, JSObjectMakeFunctionWithCallback(ctx_, key, callback));
    JSStringRelease(key);
  }
  void setProperty(JSObjectRef object, const char* name, JSValueRef value) {
    JSStringRef key = JSStringCreateWithUTF8CString(name);
    JSObjectSetProperty(ctx_, object, key, value, kJSPropertyAttributeNone, nullptr);
    JSStringRelease(key);
  }
  void evaluate(const std::string& source) {
    JSStringRef text = JSStringCreateWithUTF8CString(source.c_str());
    JSValueRef exception = nullptr;
    JSEvaluateScript(ctx_, text, nullptr, nullptr, 1, &exception);
    JSStringRelease(text);
    if (exception) std::fprintf(stderr, "the anchor's script threw\n");
  }

  JSGlobalContextRef ctx_;  // kept to the end of the process
};

}  // namespace

class BenchModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override {
    ModuleDefinition d;
    d.scriptName("Bench");
    d.events({"onTick"});  // never sent: the listener churn only adds and removes
    d.asyncFunction("echo", [](std::int64_t n) {
      if (record.on) record.arrivals.push_back(Clock::now());
      return n;
    });
    d.asyncFunction("record", [](bool on) {
      record.on = on;
      if (on) record.arrivals.reserve(1 << 16);
    });
    d.asyncFunction("report", [](ScriptDictionary figures) { record.figures = figures; });
    d.syncFunction("syncEcho", [](std::int64_t n) { return n; });
    d.syncFunction("cpuMicroseconds", [] {
      timespec t{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
    });
    d.asyncFunction("anchor", [](std::string name) {
      static Anchor* anchor = new Anchor();
      return anchor->run(name);
    });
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
  for (std::size_t i = 1; i < record.arrivals.size(); ++i)
    trips.push_back(
        std::chrono::duration<double, std::micro>(record.arrivals[i] - record.arrivals[i - 1])
            .count());
  auto row = [&](const char* work, const std::string& name, double target) {
    return bench::Row{work, bench::median(numbers(f[name])), bench::median(numbers(f[name + "Anchor"])),
                      "us", target};
  };
  std::printf("medians of %zu alternating repetitions, microseconds an operation\n",
              f["sequential"].as<ScriptArray>().size());
  bench::printTable("bare JSC", {row("await null", "awaitNull", 1.3),
                                 row("await Promise.resolve()", "awaitResolved", 1.3),
                                 row("one call at a time (KeepAwake.isActive)", "sequential", 10),
                                 row("100,000 calls in flight", "inFlight", 5),
                                 row("synchronous call (Bench.syncEcho)", "syncCall", 3)});
  const double cpu = bench::median(numbers(f["cpuPerWall"]));
  std::printf("CPU time per wall time of the one-at-a-time loop: %.2f (target at most 1.30)%s\n",
              cpu, cpu <= 1.3 ? "" : "  (over)");
  std::printf("100,000 listeners added and removed: %.0f ms\n",
              bench::median(numbers(f["listenerChurn"])));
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
