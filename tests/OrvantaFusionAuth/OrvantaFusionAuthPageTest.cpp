#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OrvantaFusionAuth/OrvantaFusionAuthDelegate.h"
#include "sdk/NumberAuth/NumberAuthHandler.h"
#include "sdk/NumberAuth/PhoneVerifyPageModel.h"

namespace orvanta {
namespace {

using numberauth::PhoneVerifyPageModel;

void expectRect(CGRect actual, CGRect expected, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

TEST(OrvantaFusionAuthPage, NumberBaseIsCappedThenFloored) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double height, base;
  } cases[] = {{0, 96},    {300, 96},  {417, 96}, {480, 110.4}, {600, 138},
               {696, 160}, {844, 160}, {-50, 96}, {nan, 96},    {inf, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_NEAR(OrvantaFusionAuthDelegate::orvantaNumberBaseForHeight(c.height), c.base, 1e-9);
  }
}

TEST(OrvantaFusionAuthPage, FrameRulesPlaceTheColumnFromTheNumberBase) {
  // The proposed frames the rules see: the number 220 wide, the slogan 200, as the SDK offers.
  struct Case {
    CGSize container;
    CGRect number, slogan, oneTap, otherNumber, agreement;
  };
  const Case cases[] = {
      {{390, 844},
       {85, 160, 220, 36},
       {95, 208, 200, 20},
       {24, 260, 342, 50},
       {24, 324, 342, 44},
       {24, 684, 342, 112}},
      {{320, 480},
       {50, 110.4, 220, 36},
       {60, 158.4, 200, 20},
       {24, 210.4, 272, 50},
       {24, 274.4, 272, 44},
       {24, 320, 272, 112}},
      {{390, 300},
       {85, 96, 220, 36},
       {95, 144, 200, 20},
       {24, 196, 342, 50},
       {24, 260, 342, 44},
       {24, 140, 342, 112}},
      // Narrower than the margins: no negative widths; the wider number keeps to the left edge.
      {{40, 844},
       {0, 160, 220, 36},
       {-80, 208, 200, 20},
       {24, 260, 0, 50},
       {24, 324, 0, 44},
       {24, 684, 0, 112}},
      // Shorter than the agreement's band: it sits at the top.
      {{390, 100},
       {85, 96, 220, 36},
       {95, 144, 200, 20},
       {24, 196, 342, 50},
       {24, 260, 342, 44},
       {24, 0, 342, 112}},
  };
  auto delegate = std::make_shared<OrvantaFusionAuthDelegate>();
  numberauth::NumberAuthHandler handler(nullptr, "");
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.container.width << " x " << c.container.height);
    for (bool hasOtherNumberButton : {true, false}) {
      PhoneVerifyPageModel model("138****8000", {}, hasOtherNumberButton);
      delegate->customizePhoneVerifyPage(handler, "t", "n", model);
      auto layout = model.layoutInContainer({390, 844}, c.container);
      expectRect(layout.number, c.number, "number");
      expectRect(layout.slogan, c.slogan, "slogan");
      expectRect(layout.oneTapButton, c.oneTap, "one-tap button");
      expectRect(layout.otherNumberButton, c.otherNumber, "other-number button");
      expectRect(layout.agreement, c.agreement, "agreement");
    }
  }
}

}  // namespace
}  // namespace orvanta
