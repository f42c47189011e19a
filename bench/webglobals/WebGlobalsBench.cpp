// The web globals against the same work in Node.js, side by side in one run, and what installing
// them adds to starting a script context. Node.js runs node-side.js on the same work.js.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "ScriptHost/JSHandles.h"
#include "ScriptHost/ScriptPrelude.h"
#include "ScriptHost/WebGlobals.h"

namespace {

using orvanta::JSString;
using orvanta::WebGlobals;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Nanoseconds a call in Node.js for each function of work.js; empty when node is missing.
const std::map<std::string, double>& nodeTimes() {
  static const std::map<std::string, double> times = [] {
    std::map<std::string, double> out;
    const std::string command =
        "node " WORK_DIR "/node-side.js encode1MB encode1MBTwoByte randomValues64KB compress10MB "
        "digest1MB urlParse 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_object())
      for (auto& [name, value] : json.items()) out[name] = value.get<double>();
    return out;
  }();
  return times;
}

struct Context {
  JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
  WebGlobals globals;
  Context() {
    std::string failure;
    if (!globals.install(ctx, failure)) std::fprintf(stderr, "%s\n", failure.c_str());
    JSString work(readFile(WORK_DIR "/work.js"));
    JSEvaluateScript(ctx, work.get(), nullptr, nullptr, 1, nullptr);
  }
  ~Context() {
    globals.teardown();
    JSGlobalContextRelease(ctx);
  }
  JSObjectRef function(const char* name) {
    JSString key(name);
    return const_cast<JSObjectRef>(
        JSObjectGetProperty(ctx, JSContextGetGlobalObject(ctx), key.get(), nullptr));
  }
};

// `finished`, when given, names a global the function sets once its promise's work is done: the
// engine runs the promise jobs before the call returns to us, as there is no event loop here.
void compareWithNode(benchmark::State& state, const char* name, const char* finished = nullptr) {
  Context context;
  JSObjectRef function = context.function(name);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    JSValueRef exception = nullptr;
    benchmark::DoNotOptimize(
        JSObjectCallAsFunction(context.ctx, function, nullptr, 0, nullptr, &exception));
    if (exception) state.SkipWithError("the script threw");
    if (finished && JSValueToNumber(context.ctx, context.function(finished), nullptr) <= 0)
      state.SkipWithError("the script's work did not finish within the call");
  }
  const double oursNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  const auto& node = nodeTimes();
  const auto found = node.find(name);
  if (found == node.end()) return;
  state.counters["node_us"] = found->second / 1000.0;
  state.counters["x_node"] = oursNs / found->second;
  state.counters["peak_MiB"] = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
  }();
}

// Target: within 1.2x Node.js.
void BM_TextEncoderEncode1MB(benchmark::State& state) {
  compareWithNode(state, "encode1MB");
}
BENCHMARK(BM_TextEncoderEncode1MB)->Unit(benchmark::kMicrosecond);

// The two-byte path, for comparison: no target.
void BM_TextEncoderEncode1MBTwoByte(benchmark::State& state) {
  compareWithNode(state, "encode1MBTwoByte");
}
BENCHMARK(BM_TextEncoderEncode1MBTwoByte)->Unit(benchmark::kMicrosecond);

void BM_GetRandomValues64KB(benchmark::State& state) {
  compareWithNode(state, "randomValues64KB");
}
BENCHMARK(BM_GetRandomValues64KB)->Unit(benchmark::kMicrosecond);

// Target: within 1.3x Node.js.
void BM_CompressionStreamGzip10MB(benchmark::State& state) {
  compareWithNode(state, "compress10MB", "compressedBytes");
}
BENCHMARK(BM_CompressionStreamGzip10MB)->Unit(benchmark::kMillisecond);

// Target: within 1.3x Node.js.
void BM_SubtleDigest1MB(benchmark::State& state) {
  compareWithNode(state, "digest1MB", "digestedBytes");
}
BENCHMARK(BM_SubtleDigest1MB)->Unit(benchmark::kMicrosecond);

// Target: within 10x Node.js.
void BM_URLParse(benchmark::State& state) {
  compareWithNode(state, "urlParse");
}
BENCHMARK(BM_URLParse)->Unit(benchmark::kMicrosecond);

// What launch pays: a context with the host's prelude, as the engine starts it, then the same
// with the web globals installed too. The difference is what the globals cost at launch, since
// none of their groups is compiled until a script reads one of its names.
void startPrelude(JSGlobalContextRef ctx) {
  JSValueRef prelude = JSEvaluateScript(ctx, JSString(orvanta::kScriptPreludeSource).get(), nullptr,
                                        nullptr, 1, nullptr);
  JSValueRef arguments[] = {
      JSEvaluateScript(ctx, JSString("({print() {}, report() {}, schedule() {}, exit() {}})").get(),
                       nullptr, nullptr, 1, nullptr),
      JSEvaluateScript(ctx, JSString("[]").get(), nullptr, nullptr, 1, nullptr),
      JSValueMakeNull(ctx)};
  JSObjectCallAsFunction(ctx, const_cast<JSObjectRef>(prelude), nullptr, 3, arguments, nullptr);
}

void BM_LaunchWithoutWebGlobals(benchmark::State& state) {
  for (auto _ : state) {
    JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
    startPrelude(ctx);
    JSGlobalContextRelease(ctx);
  }
}
BENCHMARK(BM_LaunchWithoutWebGlobals)->Unit(benchmark::kMicrosecond);

void BM_LaunchWithWebGlobals(benchmark::State& state) {
  for (auto _ : state) {
    JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
    startPrelude(ctx);
    WebGlobals globals;
    std::string failure;
    if (!globals.install(ctx, failure)) state.SkipWithError(failure.c_str());
    globals.teardown();
    JSGlobalContextRelease(ctx);
  }
}
BENCHMARK(BM_LaunchWithWebGlobals)->Unit(benchmark::kMicrosecond);

// The first read of URL compiles the vendored parser: paid once, by the first script to use it.
void BM_FirstURLParse(benchmark::State& state) {
  for (auto _ : state) {
    Context context;
    const auto start = std::chrono::steady_clock::now();
    JSEvaluateScript(context.ctx, JSString("new URL('https://example.com/a?b#c').href").get(),
                     nullptr, nullptr, 1, nullptr);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_FirstURLParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
