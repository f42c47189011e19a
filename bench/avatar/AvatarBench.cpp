// The profile photo's costs, side by side in one run: the picked-file loader against libvips's
// own thumbnail call with the same bound and against Pillow (draft, then thumbnail), on a
// 24-megapixel JPEG, a 40-megapixel PNG and a 12-megapixel HEIC; the loader's peak memory on the
// PNG; the crop rendering from 512 to 256 pixels; and the whole pick from the picker's answer to
// the resolved data URL. The pictures are made here, once, in a temporary folder.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/ModuleBridge.h"
#include "OrvantaAvatar/AvatarCropRenderer.h"
#include "OrvantaAvatar/AvatarImage.h"
#include "OrvantaAvatar/OrvantaAvatarModule.h"
#include "RunFolder.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace {

namespace fs = std::filesystem;
using namespace orvanta;

struct Fixture {
  const char* name;
  int width, height;
};
constexpr Fixture kJpeg{"photo-24mp.jpg", 6000, 4000};
constexpr Fixture kPng{"photo-40mp.png", 8000, 5000};
constexpr Fixture kHeic{"photo-12mp.heic", 4000, 3000};

const fs::path& folder() {
  static const bench::RunFolder run("avatar-bench");
  return run.path();
}

fs::path pathOf(const Fixture& f) {
  return folder() / f.name;
}

// Photo-like content: smooth light over grain of the given strength, so that the codecs do real
// work; files come out about the size a camera's are. The PNG gets the smooth part alone, which
// keeps 40 megapixels under the loader's 16 MiB.
void makeFixture(const Fixture& f, double grainSigma) {
  if (fs::exists(pathOf(f))) return;
  VipsImage *xyz = nullptr, *smooth = nullptr, *image = nullptr;
  vips_xyz(&xyz, f.width, f.height, nullptr);
  const double scale[] = {255.0 / f.width, 255.0 / f.height};
  const double offset[] = {0, 0};
  vips_linear(xyz, &smooth, scale, offset, 2, nullptr);
  VipsImage* blue = nullptr;
  vips_extract_band(smooth, &blue, 0, nullptr);
  VipsImage* planes[3] = {smooth, blue, nullptr};
  VipsImage* joined = nullptr;
  VipsImage* two = nullptr;
  vips_bandjoin(planes, &two, 2, nullptr);
  joined = two;
  if (grainSigma > 0) {
    VipsImage *grain = nullptr, *sum = nullptr;
    vips_gaussnoise(&grain, f.width, f.height, "sigma", grainSigma, "mean", 0.0, nullptr);
    vips_add(joined, grain, &sum, nullptr);
    g_object_unref(grain);
    joined = sum;
  }
  vips_cast_uchar(joined, &image, nullptr);
  VipsImage* srgb = nullptr;
  vips_copy(image, &srgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
  const std::string path = pathOf(f).string();
  int status = 0;
  if (fs::path(f.name).extension() == ".jpg")
    status = vips_jpegsave(srgb, path.c_str(), "Q", 90, nullptr);
  if (fs::path(f.name).extension() == ".png")
    status = vips_pngsave(srgb, path.c_str(), "compression", 9, nullptr);
  if (fs::path(f.name).extension() == ".heic")
    status = vips_heifsave(srgb, path.c_str(), "Q", 80, "compression",
                           VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, "effort", 0, nullptr);
  if (status != 0) std::fprintf(stderr, "cannot make %s: %s\n", f.name, vips_error_buffer());
  for (VipsImage* i : {xyz, smooth, blue, srgb, image}) g_object_unref(i);
  if (joined != two) g_object_unref(joined);
  g_object_unref(two);
}

void makeFixtures() {
  static const bool made = [] {
    if (VIPS_INIT("avatar-bench") != 0) return false;
    makeFixture(kJpeg, 12);
    makeFixture(kPng, 0);
    makeFixture(kHeic, 3);
    return true;
  }();
  (void)made;
}

void BM_loadDownsampled(benchmark::State& state, Fixture f) {
  makeFixtures();
  const auto url = NSURL::fileURLWithPath(pathOf(f).string());
  for (auto _ : state) {
    auto image = AvatarImage::loadDownsampled(url);
    benchmark::DoNotOptimize(image);
  }
  state.counters["file_MB"] = double(fs::file_size(pathOf(f))) / 1e6;
}

// libvips's own thumbnail with the same bound, upright, decoded into memory.
void BM_vipsThumbnail(benchmark::State& state, Fixture f) {
  makeFixtures();
  const std::string path = pathOf(f).string();
  for (auto _ : state) {
    VipsImage* out = nullptr;
    if (vips_thumbnail(path.c_str(), &out, 512, "height", 512, nullptr) != 0) {
      state.SkipWithError("vips_thumbnail failed");
      break;
    }
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(out, &size);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(out);
  }
}

// Pillow (Debian's, beside its python3) in its own process: it times ten loads and prints the
// median, which becomes this benchmark's time.
void BM_Pillow(benchmark::State& state, Fixture f) {
  makeFixtures();
  const std::string script =
      "import sys, time, statistics\n"
      "from PIL import Image\n"
      "times = []\n"
      "for _ in range(10):\n"
      "    t = time.perf_counter()\n"
      "    im = Image.open(sys.argv[1])\n"
      "    im.draft('RGB', (512, 512))\n"
      "    im.thumbnail((512, 512))\n"
      "    im.load()\n"
      "    times.append(time.perf_counter() - t)\n"
      "print(statistics.median(times))\n";
  const fs::path scriptPath = folder() / "pillow.py";
  std::ofstream(scriptPath) << script;
  for (auto _ : state) {
    const std::string command =
        "/usr/bin/python3 " + scriptPath.string() + " " + pathOf(f).string() + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = 0;
    if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1) {
      if (pipe) ::pclose(pipe);
      state.SkipWithError("Pillow cannot read this file");
      break;
    }
    ::pclose(pipe);
    state.SetIterationTime(seconds);
  }
}

// The loader's peak resident memory, in a fresh process of its own, less that of the same
// process loading a tiny picture.
long peakKilobytes(const fs::path& file) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = 0;
  const std::string command = std::string(self) + " --peak " + file.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  long kb = -1;
  if (pipe) {
    if (std::fscanf(pipe, "%ld", &kb) != 1) kb = -1;
    ::pclose(pipe);
  }
  return kb;
}

void BM_loadDownsampledPeakMemory(benchmark::State& state, Fixture f) {
  makeFixtures();
  const fs::path tiny = folder() / "tiny.png";
  if (!fs::exists(tiny)) {
    VipsImage* black = nullptr;
    vips_black(&black, 8, 8, nullptr);
    vips_pngsave(black, tiny.c_str(), nullptr);
    g_object_unref(black);
  }
  long peak = 0, base = 0;
  for (auto _ : state) {
    peak = peakKilobytes(pathOf(f));
    base = peakKilobytes(tiny);
  }
  state.counters["peak_MB"] = double(peak) / 1024;
  state.counters["over_tiny_MB"] = double(peak - base) / 1024;
}

void BM_renderCropDataURL(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(512 * 512 * 4);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      std::uint8_t* p = &pixels[(y * 512 + x) * 4];
      p[0] = std::uint8_t(x / 2), p[1] = std::uint8_t(y / 2), p[2] = std::uint8_t((x ^ y) & 0xFF);
      p[3] = 255;
    }
  const auto picture = UIImage::imageWithCGImage(CGImageCreate(512, 512, 2048, pixels));
  for (auto _ : state) {
    auto url = renderCropDataURL(picture, CGRectMake(0, 0, 512, 512));
    benchmark::DoNotOptimize(url);
  }
}

class AvatarOnlyProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<OrvantaAvatarModule>(), std::nullopt}};
  }
};

// From the person's pick to the script's data URL; transitions finish on the next main-queue
// turn here, so no animation time is in it.
void BM_wholePick(benchmark::State& state) {
  makeFixtures();
  RunLoop::adoptCurrentThreadAsMain();
  auto bridge = ModuleBridge::create(std::make_shared<AvatarOnlyProvider>());
  auto module = std::dynamic_pointer_cast<OrvantaAvatarModule>(bridge->appContext()->modules()[0]);
  auto window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  const auto url = NSURL::fileURLWithPath(pathOf(kJpeg).string());
  auto up = [](const std::shared_ptr<UIViewController>& c) {
    return c && c->presentingViewController() && !c->isBeingPresented();
  };
  for (auto _ : state) {
    state.PauseTiming();
    std::atomic<bool> done{false};
    bool ok = false;
    bridge->call(0, 0, {}, [&](ScriptSettlement s) {
      ok = s.fulfilled && s.value.is<std::string>();
      done = true;
    });
    RunLoop::runUntil([&] { return up(module->currentPicker()); }, std::chrono::seconds(10));
    state.ResumeTiming();
    module->currentPicker()->userPickFiles({url});
    RunLoop::runUntil([&] { return up(module->currentCropController()); },
                      std::chrono::seconds(10));
    module->currentCropController()->confirmTapped();
    RunLoop::runUntil([&] { return done.load(); }, std::chrono::seconds(10));
    if (!ok) state.SkipWithError("the pick did not resolve with a data URL");
    state.PauseTiming();
    RunLoop::runUntil([&] { return !root->presentedViewController(); }, std::chrono::seconds(10));
    state.ResumeTiming();
  }
  bridge->shutdown();
}

// Timed by the clock on the wall: the decoders may work on threads other than the caller's, and
// the benchmark library would otherwise size its runs by the caller's CPU time alone.
BENCHMARK_CAPTURE(BM_loadDownsampled, jpeg_24mp, kJpeg)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_vipsThumbnail, jpeg_24mp, kJpeg)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, jpeg_24mp, kJpeg)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_loadDownsampled, png_40mp, kPng)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_vipsThumbnail, png_40mp, kPng)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, png_40mp, kPng)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_loadDownsampled, heic_12mp, kHeic)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_vipsThumbnail, heic_12mp, kHeic)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, heic_12mp, kHeic)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_loadDownsampledPeakMemory, png_40mp, kPng)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_renderCropDataURL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_wholePick)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The peak-memory helper: load one file, print the process's peak resident set in kB.
  if (argc == 3 && std::string(argv[1]) == "--peak") {
    try {
      orvanta::AvatarImage::loadDownsampled(NSURL::fileURLWithPath(argv[2]));
    } catch (...) {
      return 1;
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) std::printf("%ld\n", std::stol(line.substr(6)));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
