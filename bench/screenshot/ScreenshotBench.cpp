// One screenshot of the default profile (390 × 844 points at 3, 1170 × 2532 pixels) of a screen
// like the crop screen: a photo in a rounded square, a title, text and two buttons, one on a
// stretched rounded face. Drawing, PNG encoding and the whole file write are timed apart, beside
// the floor: the vector library alone filling a surface of that size and writing it as PNG.
//
//   cmake -S . -B build -G Ninja -DORVANTA_BENCH=ON && ninja -C build screenshot_bench
//   build/bench/screenshot/screenshot_bench

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "RunFolder.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScreenshot.h"
#include "UIKit/UIScreenshotCapture.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

const bench::RunFolder runFolder("orvanta-screenshot-bench");
const std::filesystem::path out = runFolder / "screen.png";

// A 512 × 512 picture with the detail of a photo: smooth shading and fine grain, which
// compresses about as badly.
std::shared_ptr<UIImage> photo() {
  const size_t side = 512;
  std::vector<uint8_t> pixels(side * side * 4);
  uint32_t seed = 12345;
  for (size_t y = 0; y < side; ++y)
    for (size_t x = 0; x < side; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 28) - 8;
      uint8_t* p = &pixels[(y * side + x) * 4];
      p[0] = static_cast<uint8_t>(
          std::clamp(static_cast<int>(120 + 100 * std::sin(x / 60.0)) + grain, 0, 255));
      p[1] = static_cast<uint8_t>(
          std::clamp(static_cast<int>(90 + 80 * std::cos(y / 45.0)) + grain, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(static_cast<int>((x + y) / 4) + grain, 0, 255));
      p[3] = 255;
    }
  return UIImage::imageWithCGImage(CGImageCreate(side, side, side * 4, std::move(pixels)));
}

std::shared_ptr<UIImage> buttonFace() {
  auto image = UIGraphicsImageRenderer({60, 50}).imageWithActions([](auto&) {
    UIColor::colorWithRed(60 / 255.0, 52 / 255.0, 137 / 255.0, 1)->setFill();
    UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 60, 50), 10)->fill();
  });
  return image->resizableImageWithCapInsets({10, 10, 10, 10}, UIImageResizingMode::stretch);
}

struct Scene {
  std::shared_ptr<UIWindow> window;
  Scene() {
    RunLoop::adoptCurrentThreadAsMain();
    window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto view = root->view();
    view->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));

    auto title = std::make_shared<UILabel>(CGRectMake(0, 63, 390, 24));
    title->setText("裁剪头像");
    title->setFont(UIFont::systemFontOfSize(17, UIFontWeightSemibold));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignment::center);
    view->addSubview(title);

    auto square = std::make_shared<UIView>(CGRectMake(16, 239.5, 358, 358));
    square->setClipsToBounds(true);
    square->layer()->setCornerRadius(8);
    auto picture = UIImageView::initWithImage(photo());
    picture->setFrame(CGRectMake(0, 0, 358, 358));
    picture->setContentMode(UIViewContentMode::scaleAspectFill);
    square->addSubview(picture);
    view->addSubview(square);

    auto note = std::make_shared<UILabel>(CGRectMake(24, 620, 342, 60));
    note->setText("Drag to move, pinch to zoom. 拖动移动，双指缩放。");
    note->setNumberOfLines(0);
    note->setTextColor(UIColor::colorWithWhite(0.8, 1));
    view->addSubview(note);

    auto cancel = UIButton::buttonWithType(UIButtonType::system);
    cancel->setFrame(CGRectMake(24, 750, 120, 44));
    cancel->setTitle("取消", UIControlStateNormal);
    cancel->setTintColor(UIColor::whiteColor());
    view->addSubview(cancel);
    auto confirm = UIButton::buttonWithType(UIButtonType::system);
    confirm->setFrame(CGRectMake(246, 750, 120, 44));
    confirm->setTitle("使用照片", UIControlStateNormal);
    confirm->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    confirm->setBackgroundImage(buttonFace(), UIControlStateNormal);
    confirm->titleLabel()->setFont(UIFont::systemFontOfSize(17, UIFontWeightSemibold));
    view->addSubview(confirm);
    window->layoutIfNeeded();
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_ScreenshotDraw(benchmark::State& state) {
  scene();
  for (auto _ : state) {
    orvanta::uikit::ScreenCapture capture;
    benchmark::DoNotOptimize(capture.width());
  }
}
BENCHMARK(BM_ScreenshotDraw)->Unit(benchmark::kMillisecond);

void BM_ScreenshotEncodePNG(benchmark::State& state) {
  scene();
  orvanta::uikit::ScreenCapture capture;
  size_t bytes = 0;
  for (auto _ : state) bytes = capture.encodePNG().size();
  state.counters["png_KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_ScreenshotEncodePNG)->Unit(benchmark::kMillisecond);

// Everything a flow's screenshot step costs: drawing, encoding and the atomic file write.
void BM_ScreenshotWritePNG(benchmark::State& state) {
  scene();
  for (auto _ : state) UIScreenshotWritePNG(out);
}
BENCHMARK(BM_ScreenshotWritePNG)->Unit(benchmark::kMillisecond);

// The floor: the vector library alone fills a surface of the same size and writes it as PNG.
void BM_CairoAloneFill(benchmark::State& state) {
  for (auto _ : state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1170, 2532);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.08);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    cairo_surface_destroy(s);
  }
}
BENCHMARK(BM_CairoAloneFill)->Unit(benchmark::kMillisecond);

void BM_CairoAloneWritePNG(benchmark::State& state) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1170, 2532);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.08, 0.08, 0.08);
  cairo_paint(cr);
  cairo_destroy(cr);
  const std::string file = runFolder / "cairo.png";
  for (auto _ : state) cairo_surface_write_to_png(s, file.c_str());
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoAloneWritePNG)->Unit(benchmark::kMillisecond);

// The same floor with the scene's photo drawn in, so the encoder sees the same detail.
void BM_CairoAloneWritePNGWithPhoto(benchmark::State& state) {
  scene();
  orvanta::uikit::ScreenCapture capture;
  auto image = capture.image();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1170, 2532);
  {
    // Copy the drawn screen in, so only the writer differs from ours.
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (size_t y = 0; y < image->height(); ++y)
      for (size_t x = 0; x < image->width(); ++x) {
        const auto p = image->pixelAt(x, y);
        reinterpret_cast<uint32_t*>(dst + y * stride)[x] =
            0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      }
    cairo_surface_mark_dirty(s);
  }
  const std::string file = runFolder / "cairo.png";
  for (auto _ : state) cairo_surface_write_to_png(s, file.c_str());
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoAloneWritePNGWithPhoto)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
