/*
 * Checks the look and layout of the verification page, from the bare rules up to the page on a
 * screen. The first tests call the delegate's static helpers and its page customization directly,
 * with no window, and compare numbers and pixels. The StyledPage tests configure the shared
 * carrier, start a template through the bridge and wait for the page to finish presenting before
 * they measure or tap it. Work passes between the SDK's queue and the main queue, so these tests
 * run the main loop until a state is reached instead of checking right after a tap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <atomic>
#include "CoreGraphics/CGImage.h"
#include "Dispatch/Dispatch.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthBridge.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthDelegate.h"
#include "SafariServices/SFSafariViewController.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScreenshot.h"
#include "UIKit/UIWindow.h"
#include "sdk/NumberAuth/NumberAuthHandler.h"
#include "sdk/NumberAuth/NumberAuthQueue.h"
#include "sdk/NumberAuth/PhoneVerifyPageModel.h"
#include "sdk/NumberAuth/PhoneVerifyViewController.h"

namespace orvanta {
namespace {

using numberauth::PhoneVerifyPageModel;

// Compares with a tiny tolerance because the positions come from fractions of the height, such as
// 110.4, which binary floating point cannot hold exactly.
void expectRect(CGRect actual, CGRect expected, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

// The rows fit a base of 23 percent of the height, held between 96 and 160: 480 gives 110.4, 417
// gives 95.91 and is raised to 96, 696 gives 160.08 and is cut to 160. Negative and not-a-number
// heights must end at the floor, and an infinite one at the cap.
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

// Everything but the agreement hangs off the number base: the slogan sits 48 below it, the one-tap
// button 100 and the other-number button 164. In a 480 high container that gives 110.4, 158.4,
// 210.4 and 274.4. The agreement is placed from the bottom, 160 above the edge, so 480 gives 320.
// Buttons and agreement take the width less 24 on each side, and the number and slogan are
// centred.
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
    // The rectangles must be the same whether or not the page offers the other-number button, so
    // its presence may not shift the rest.
    for (bool hasOtherNumberButton : {true, false}) {
      PhoneVerifyPageModel model("138****8000", {}, hasOtherNumberButton);
      delegate->customizePhoneVerifyPage(handler, "t", "n", model);
      // The first size stays the same in every case, so differences between the results come from
      // the container alone.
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

namespace orvanta {
namespace {

using Pixel = std::array<uint8_t, 4>;

// Takes positions in points and turns them into pixels with the image's own scale, cutting off the
// fraction: at scale 3, 0.4 becomes pixel 1. A difference of 2 per component is allowed for
// rounding when colours are drawn.
void expectPixel(const std::shared_ptr<UIImage>& image, CGFloat x, CGFloat y, Pixel expected,
                 const char* what) {
  SCOPED_TRACE(what);
  const CGFloat scale = image->scale();
  const Pixel p =
      image->CGImage()->pixelAt(static_cast<size_t>(x * scale), static_cast<size_t>(y * scale));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], expected[i], 2) << "component " << i;
}

// The image is 60 by 50 points with a corner radius of 10, and its cap insets are 10 as well. That
// leaves a 40 by 30 middle to stretch, while the corners keep their shape at any button size.
TEST(OrvantaFusionAuthPage, RoundedButtonImagesStretchWithTheirCornersKept) {
  const Pixel clear{0, 0, 0, 0};
  const Pixel purple{60, 52, 137, 255};
  auto image = OrvantaFusionAuthDelegate::orvantaRoundedButtonImageWithColor(
      OrvantaFusionAuthDelegate::orvantaPurple(), 10);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), CGSizeMake(60, 50));
  EXPECT_EQ(image->CGImage()->width(), static_cast<size_t>(60 * image->scale()));
  EXPECT_EQ(image->resizingMode(), UIImageResizingMode::stretch);
  EXPECT_EQ(image->capInsets(), UIEdgeInsetsMake(10, 10, 10, 10));
  // The corner's arc is centred at (10, 10). This point lies about 13.6 away from it, outside the
  // radius, while (5, 5) further down lies about 7.1 away and must be filled.
  expectPixel(image, 0.4, 0.4, clear, "outside the top-left corner");
  expectPixel(image, 59.6, 49.6, clear, "outside the bottom-right corner");
  expectPixel(image, 30, 25, purple, "middle");
  expectPixel(image, 30, 0.4, purple, "top edge");
  expectPixel(image, 5, 5, purple, "inside the corner's curve");

  // Half-transparent purple stays half-transparent (premultiplied).
  auto faint = OrvantaFusionAuthDelegate::orvantaRoundedButtonImageWithColor(
      OrvantaFusionAuthDelegate::orvantaPurple()->colorWithAlphaComponent(0.45), 10);
  // Each colour component is multiplied by the alpha: 60, 52 and 137 times 0.45 give 27, 23 and 62
  // after rounding, and 255 times 0.45 gives 115.
  expectPixel(faint, 30, 25, {27, 23, 62, 115}, "faint middle");

  // Drawn as a wide, tall button, the corners are the image's own.
  const CGRect button = CGRectMake(0, 0, 342, 80);
  UIGraphicsImageRenderer renderer(button.size);
  auto drawn = renderer.imageWithActions(
      [&](UIGraphicsImageRendererContext&) { image->drawInRect(button); });
  // All the sample offsets are below 10, so they fall within the unstretched corners, where the
  // drawn button must match the source image pixel for pixel.
  for (CGFloat x : {0.4, 3.0, 5.0, 9.6})
    for (CGFloat y : {0.4, 3.0, 5.0, 9.6}) {
      SCOPED_TRACE(::testing::Message() << x << ", " << y);
      // The factor 3 turns points into pixels of the source image, so this lookup relies on the
      // image having a scale of 3.
      expectPixel(drawn, x, y, image->CGImage()->pixelAt(x * 3, y * 3), "top-left corner");
      // Measured back from the far edges: an offset of 0.4 reads the button at (341.6, 79.6) and
      // the image at (59.6, 49.6).
      expectPixel(drawn, 342 - x, 80 - y, image->CGImage()->pixelAt((60 - x) * 3, (50 - y) * 3),
                  "bottom-right corner");
    }
  expectPixel(drawn, 171, 40, purple, "stretched middle");
}

// Each colour function builds a new object on every call, so colours elsewhere have to be compared
// with isEqual and not by pointer.
TEST(OrvantaFusionAuthPage, PaletteIsOpaqueAndNewEachTime) {
  const struct {
    std::shared_ptr<UIColor> (*make)();
    int r, g, b;
  } palette[] = {{OrvantaFusionAuthDelegate::orvantaPaper, 247, 246, 243},
                 {OrvantaFusionAuthDelegate::orvantaPurple, 60, 52, 137},
                 {OrvantaFusionAuthDelegate::orvantaInk, 44, 44, 42},
                 {OrvantaFusionAuthDelegate::orvantaInkSoft, 61, 55, 46}};
  for (const auto& c : palette) {
    auto color = c.make();
    // The first colour is still held while the second is made, so its address cannot be reused and
    // differing pointers really mean two objects.
    EXPECT_NE(color, c.make());
    EXPECT_DOUBLE_EQ(color->red(), c.r / 255.0);
    EXPECT_DOUBLE_EQ(color->green(), c.g / 255.0);
    EXPECT_DOUBLE_EQ(color->blue(), c.b / 255.0);
    EXPECT_EQ(color->alpha(), 1);
  }
  auto title = OrvantaFusionAuthDelegate::orvantaTitle("验证手机号", 18, UIFontWeightSemibold,
                                                       OrvantaFusionAuthDelegate::orvantaInk());
  ASSERT_EQ(title->runs().size(), 1u);
  // The title has five characters, and the range counts those, not the bytes of the UTF-8 literal.
  // A single run over all of them means font and colour apply to the whole title.
  EXPECT_EQ(title->runs()[0].range, NSMakeRange(0, 5));
  EXPECT_EQ(title->fontAtIndex(4)->pointSize(), 18);
  EXPECT_EQ(title->fontAtIndex(0)->weight(), UIFontWeightSemibold);
  EXPECT_DOUBLE_EQ(title->foregroundColorAtIndex(0)->red(), 44 / 255.0);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Every view below the given one that carries the accessibility label, front-most last.
void collect(const std::shared_ptr<UIView>& view, const std::string& label,
             std::vector<std::shared_ptr<UIView>>& into) {
  // The starting view is tested as well, then its subviews in order, so matches come out parent
  // first.
  if (view->accessibilityLabel() == label) into.push_back(view);
  for (const auto& sub : view->subviews()) collect(sub, label, into);
}

// The verification page of a started template, styled by a real delegate, up on the screen.
class StyledPage : public ::testing::Test {
 protected:
  // The carrier is configured before the bridge starts the template, so the page is built with
  // these two agreements. One uses https and the other http, which the link test depends on.
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    numberauth::NumberAuthCarrierConfiguration carrier;
    carrier.agreements = {{"《用户协议》", "https://orvanta.example/terms"},
                          {"《隐私政策》", "http://orvanta.example/privacy"}};
    carrier.templates["t"] = {numberauth::NumberAuthOutcome::verify, "node", nullptr, nullptr};
    numberauth::NumberAuthCarrier::shared().configure(carrier);

    bridge = OrvantaFusionAuthBridge::initWithSchemeCode("s", "token", nullptr);
    bridge->startWithTemplateId("t", root);
    // Being presented is not enough: the transition must also be over, or later taps and
    // presentations would land in the middle of it. The lambda keeps the controller it finds for
    // use below.
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
          navigation =
              std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController());
          return navigation && !navigation->isBeingPresented();
        },
        5s));
    page = std::dynamic_pointer_cast<numberauth::PhoneVerifyViewController>(
        navigation->topViewController());
    ASSERT_NE(page, nullptr);
    // Forces any pending layout now, so that the tests read final frames.
    window->layoutIfNeeded();
  }
  void TearDown() override {
    // Destroying closes the page, but not at once, so the loop runs until root presents nothing.
    // Otherwise the dismissal could run on into the next test.
    bridge->destroy();
    EXPECT_TRUE(RunLoop::runUntil([&] { return root->presentedViewController() == nullptr; }, 5s));
  }
  // Runs the main queue until the SDK's thread and the main queue have both gone quiet.
  void settle() {
    // Sends a marker through the SDK's queue and from there to the main queue. Work queued
    // earlier, and whatever it has passed on to the main queue by then, runs before the flag is
    // set.
    std::atomic<bool> done{false};
    numberauth::numberAuthQueue()->async(
        [&] { DispatchQueue::main()->async([&] { done = true; }); });
    RunLoop::runUntil([&] { return done.load(); }, 5s);
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root;
  std::shared_ptr<OrvantaFusionAuthBridge> bridge;
  std::shared_ptr<UINavigationController> navigation;
  std::shared_ptr<numberauth::PhoneVerifyViewController> page;
};

TEST_F(StyledPage, IsLaidOutUnderItsBar) {
  // The screen is 844 high; the 47 and 44 taken off above the page leave 753. The number base is
  // still capped at 160, since 23 percent of 753 is about 173, and the agreement starts at 753
  // less 160, which is 593.
  EXPECT_EQ(page->view()->bounds().size, CGSizeMake(390, 844 - 47 - 44));
  EXPECT_EQ(page->numberLabel()->frame(), CGRectMake(85, 160, 220, 36));
  EXPECT_EQ(page->oneTapButton()->frame(), CGRectMake(24, 260, 342, 50));
  EXPECT_EQ(page->otherNumberButton()->frame(), CGRectMake(24, 324, 342, 44));
  EXPECT_EQ(page->agreementView()->frame(), CGRectMake(24, 753 - 160, 342, 112));
  EXPECT_TRUE(page->numberLabel()->textColor()->isEqual(*OrvantaFusionAuthDelegate::orvantaInk()));
  EXPECT_EQ(page->numberLabel()->font()->pointSize(), 28);
  EXPECT_TRUE(page->view()->backgroundColor()->isEqual(*OrvantaFusionAuthDelegate::orvantaPaper()));
  EXPECT_TRUE(navigation->navigationBar()->backgroundColor()->isEqual(
      *OrvantaFusionAuthDelegate::orvantaPaper()));
  EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), "验证手机号");
  EXPECT_EQ(page->otherNumberButton()->currentTitle(), "其他手机号验证");
  EXPECT_EQ(page->oneTapButton()->currentTitle(), "本机号码一键验证");

  // What a person (and a flow) finds the controls by.
  for (const char* label :
       {"本机号码一键验证", "其他手机号验证", "同意协议", "《用户协议》", "《隐私政策》", "返回"}) {
    std::vector<std::shared_ptr<UIView>> found;
    collect(navigation->view(), label, found);
    // A flow finds its controls by label, so each label must lead to one view. The search starts
    // at the navigation controller's view because the back button belongs to the bar, not to the
    // page.
    EXPECT_EQ(found.size(), 1u) << label;
  }
  EXPECT_FALSE(page->isAgreementChecked());
  // The tap must change both the page's own state and the look of the box, so both are checked.
  EXPECT_TRUE(page->checkBox()->userTap());
  EXPECT_TRUE(page->isAgreementChecked());
  EXPECT_TRUE(page->checkBox()->isSelected());
  // Writes a picture for a person to look at only when the variable is set; nothing is compared
  // with it.
  if (const char* shot = std::getenv("ORVANTA_PAGE_SHOT")) UIScreenshotWritePNG(shot);
}

TEST_F(StyledPage, AnAgreementLinkOpensOneBrowserPage) {
  const auto& links = page->agreementLinks();
  ASSERT_EQ(links.size(), 2u);
  links[1]->sendActionsForControlEvents(UIControlEventTouchUpInside);  // http: opens nothing
  // There is no state to wait for when nothing should happen. Letting both queues run dry first
  // gives a wrongly opened browser the chance to appear before the check.
  settle();
  EXPECT_EQ(navigation->presentedViewController(), nullptr);

  links[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
  std::shared_ptr<SFSafariViewController> browser;
  // Waits for the end of the transition, so the second tap below meets a browser that is fully
  // shown.
  ASSERT_TRUE(RunLoop::runUntil(
      [&] {
        browser = std::dynamic_pointer_cast<SFSafariViewController>(
            navigation->presentedViewController());
        return browser && !browser->isBeingPresented();
      },
      5s));
  EXPECT_EQ(browser->URL()->absoluteString(), "https://orvanta.example/terms");
  EXPECT_TRUE(
      browser->preferredControlTintColor()->isEqual(*OrvantaFusionAuthDelegate::orvantaPurple()));
  EXPECT_TRUE(
      browser->bar()->backgroundColor()->isEqual(*OrvantaFusionAuthDelegate::orvantaPurple()));
  EXPECT_EQ(browser->hostLabel()->text(), "orvanta.example");
  if (const char* shot = std::getenv("ORVANTA_BROWSER_SHOT")) UIScreenshotWritePNG(shot);

  // A second tap while it shows stacks nothing.
  links[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  // Looks in both places a second browser could turn up: on top of the first, or in its place on
  // the navigation controller.
  EXPECT_EQ(browser->presentedViewController(), nullptr);
  EXPECT_EQ(navigation->presentedViewController(), browser);

  // The done button must close the browser alone, handing control back to the page it was opened
  // from.
  EXPECT_TRUE(browser->doneButton()->userTap());
  EXPECT_TRUE(
      RunLoop::runUntil([&] { return navigation->presentedViewController() == nullptr; }, 5s));
  EXPECT_EQ(root->presentedViewController(), navigation);  // the verification page stays
}

}  // namespace
}  // namespace orvanta
