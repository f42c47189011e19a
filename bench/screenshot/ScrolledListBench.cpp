// A screenshot of a list whose rows are mostly off screen: 10,000 views against 100, side by side.
// Views outside the visible part of the scroll view are neither laid out again nor drawn, so the
// two should cost about the same (within 1.5x).
//
//   cmake -S . -B build -G Ninja -DORVANTA_BENCH=ON && ninja -C build scrolled_list_bench
//   build/bench/screenshot/scrolled_list_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <map>
#include <memory>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScreenshotCapture.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIStackView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

// A list of rows of two labels each, so `views` counts the row and its labels.
struct List {
  std::shared_ptr<UIWindow> window;
  explicit List(int views) {
    RunLoop::adoptCurrentThreadAsMain();
    window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto scroll = std::make_shared<UIScrollView>(root->view()->bounds());
    scroll->setClipsToBounds(true);
    auto content = std::make_shared<UIStackView>();
    content->setAxis(UILayoutConstraintAxis::vertical);
    content->setSpacing(8);
    for (int i = 0; i < views / 3; ++i) {
      auto row = std::make_shared<UIStackView>();
      row->setSpacing(12);
      row->setBackgroundColor(UIColor::whiteColor());
      auto number = std::make_shared<UILabel>();
      char text[32];
      std::snprintf(text, sizeof text, "#%d", i + 1);
      number->setText(text);
      auto body = std::make_shared<UILabel>();
      std::snprintf(text, sizeof text, "Sample note %d", i + 1);
      body->setText(text);
      row->addArrangedSubview(number);
      row->addArrangedSubview(body);
      content->addArrangedSubview(row);
    }
    const CGFloat width = scroll->bounds().size.width;
    const CGFloat height =
        content->sizeThatFits({width, std::numeric_limits<CGFloat>::infinity()}).height;
    content->setFrame(CGRectMake(0, 0, width, height));
    scroll->addSubview(content);
    scroll->setContentSize({width, height});
    root->view()->addSubview(scroll);
    window->layoutIfNeeded();
  }
};

void BM_ScreenshotOfList(benchmark::State& state) {
  static std::map<int, std::unique_ptr<List>> lists;
  auto& list = lists[static_cast<int>(state.range(0))];
  if (!list) list = std::make_unique<List>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    orvanta::uikit::ScreenCapture capture;
    benchmark::DoNotOptimize(capture.width());
  }
}
BENCHMARK(BM_ScreenshotOfList)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
