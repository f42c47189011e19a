// The verification page from the SDK's model to its first layout: the delegate's customisation
// (colours, fonts, three rendered button images, five frame rules), then the page's views made
// and laid out in the space under the navigation bar of a 390 x 844 screen. Target: under 2 ms.

#include <benchmark/benchmark.h>

#include "Dispatch/Dispatch.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthDelegate.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIView.h"
#include "sdk/NumberAuth/NumberAuthHandler.h"
#include "sdk/NumberAuth/PhoneVerifyPageModel.h"
#include "sdk/NumberAuth/PhoneVerifyViewController.h"

namespace {

using namespace numberauth;

std::shared_ptr<PhoneVerifyPageModel> freshModel() {
  return std::make_shared<PhoneVerifyPageModel>(
      "138****8000",
      std::vector<NumberAuthAgreement>{{"《用户协议》", "https://orvanta.example/terms"},
                                       {"《隐私政策》", "https://orvanta.example/privacy"}},
      true);
}

void BM_PageCustomisation(benchmark::State& state) {
  auto delegate = std::make_shared<orvanta::OrvantaFusionAuthDelegate>();
  NumberAuthHandler handler(nullptr, "bench");
  for (auto _ : state) {
    auto model = freshModel();
    delegate->customizePhoneVerifyPage(handler, "t", "n", *model);
    benchmark::DoNotOptimize(model);
  }
}
BENCHMARK(BM_PageCustomisation)->Unit(benchmark::kMicrosecond);

void BM_PageCustomisationAndFirstLayout(benchmark::State& state) {
  RunLoop::adoptCurrentThreadAsMain();
  auto delegate = std::make_shared<orvanta::OrvantaFusionAuthDelegate>();
  NumberAuthHandler handler(nullptr, "bench");
  for (auto _ : state) {
    auto model = freshModel();
    delegate->customizePhoneVerifyPage(handler, "t", "n", *model);
    auto page =
        std::make_shared<PhoneVerifyViewController>(model, std::weak_ptr<NumberAuthScene>());
    auto view = page->view();
    view->setFrame(CGRectMake(0, 91, 390, 753));
    view->layoutIfNeeded();
    benchmark::DoNotOptimize(page->oneTapButton()->frame());
  }
  state.counters["target_ms"] = 2;
}
BENCHMARK(BM_PageCustomisationAndFirstLayout)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
