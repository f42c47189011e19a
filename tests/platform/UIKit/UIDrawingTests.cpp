#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "Dispatch/Dispatch.h"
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
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

using RGBA = std::array<uint8_t, 4>;

std::shared_ptr<UIColor> purple() {
  // Whole bytes divided by 255, so an opaque fill can be compared exactly with 60, 52, 137.
  return UIColor::colorWithRed(60 / 255.0, 52 / 255.0, 137 / 255.0, 1);
}

// The rounded button face of the verification page: 60 × 50 points, radius 10, stretchable.
std::shared_ptr<UIImage> buttonImage(CGFloat radius = 10) {
  auto image = UIGraphicsImageRenderer({60, 50}).imageWithActions([&](auto&) {
    purple()->setFill();
    UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 60, 50), radius)->fill();
  });
  // Insets equal to the radius keep each arc inside a cap. At radius 10 the middle 40 by 30 points
  // stretch. Stretching the whole image to a width of 342 would instead widen each arc from 10 to
  // 57 points.
  return image->resizableImageWithCapInsets({radius, radius, radius, radius},
                                            UIImageResizingMode::stretch);
}

// The pixel at a point of an image of scale 3.
RGBA at(const std::shared_ptr<UIImage>& image, CGFloat x, CGFloat y) {
  // Fractions are cut off, so at scale 3 the point (25, 401) reads pixel (75, 1203). The point
  // must lie inside the image.
  const CGFloat s = image->scale();
  return image->CGImage()->pixelAt(static_cast<size_t>(x * s), static_cast<size_t>(y * s));
}

TEST(NineSlices, CornersKeepTheirRadiusAtAnySize) {
  RunLoop::adoptCurrentThreadAsMain();
  auto face = buttonImage();
  for (CGSize size :
       {CGSize{342, 50}, CGSize{100, 44}, CGSize{60, 120}, CGSize{272, 50}, CGSize{24, 24}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    auto drawn = UIGraphicsImageRenderer(size).imageWithActions(
        [&](auto&) { face->drawInRect(CGRectMake(0, 0, size.width, size.height)); });
    const CGFloat w = size.width, h = size.height;
    // A corner shrinks only when the size cannot hold two of them.
    const CGFloat r = std::min({10.0, w / 2, h / 2});
    for (CGPoint corner : {CGPoint{0, 0}, CGPoint{w, 0}, CGPoint{0, h}, CGPoint{w, h}}) {
      // These signs make dx and dy count inwards from whichever corner is tested.
      const CGFloat sx = corner.x == 0 ? 1 : -1, sy = corner.y == 0 ? 1 : -1;
      auto point = [&](CGFloat dx, CGFloat dy) {
        // The small shift makes the far sides mirror the near ones after the cut to whole pixels.
        // At a width of 342, dx = 2 reads pixel 6 on the left and 1019 on the right, both the
        // seventh from their edge; without the shift it would be 1020.
        return at(drawn, corner.x + sx * dx - (sx < 0 ? 0.01 : 0),
                  corner.y + sy * dy - (sy < 0 ? 0.01 : 0));
      };
      // With r = 10 the arc's centre is at (10, 10). The point (2, 2) is about 11.3 away, outside
      // the arc, and (4.5, 4.5) below is about 7.8 away, inside it.
      EXPECT_EQ(point(0.2 * r, 0.2 * r)[3], 0) << "the very corner is cut away";
      EXPECT_EQ(point(0.45 * r, 0.45 * r)[3], 255) << "inside the arc";
      // Just past the arc along each edge: stretched corners would still be cut away here.
      EXPECT_EQ(point(1.5 * r, 0.12 * r)[3], 255);
      EXPECT_EQ(point(0.12 * r, 1.5 * r)[3], 255);
    }
    // No seam where the slices meet: the middle row is one colour from edge to edge.
    const size_t row = static_cast<size_t>(h / 2 * 3);
    // Covers every column, so both joins between caps and middle are crossed. The assertion stops
    // at the first wrong pixel instead of reporting hundreds.
    for (size_t x = 0; x < drawn->CGImage()->width(); ++x)
      ASSERT_EQ(drawn->CGImage()->pixelAt(x, row), (RGBA{60, 52, 137, 255})) << "x = " << x;
  }
}

TEST(UILabel, MeasuresTextInItsFontAndWrapsWithinTheWidth) {
  RunLoop::adoptCurrentThreadAsMain();
  auto label = std::make_shared<UILabel>();
  EXPECT_EQ(label->sizeThatFits({100, 100}), CGSizeZero);
  label->setText("验证手机号 verify the number");
  label->setFont(UIFont::systemFontOfSize(20));
  const CGSize line = label->sizeThatFits({1000, 1000});
  EXPECT_GT(line.width, 150);
  EXPECT_GT(line.height, 20);
  EXPECT_LT(line.height, 40);
  label->setFont(UIFont::systemFontOfSize(20, UIFontWeightBold));
  EXPECT_GT(label->sizeThatFits({1000, 1000}).width, line.width);  // a heavier face runs wider
  // Each line is as tall as the faces it draws with: the Chinese line's, then two Latin ones.
  auto lineHeight = [](const char* text) {
    auto one = std::make_shared<UILabel>();
    one->setText(text);
    one->setFont(UIFont::systemFontOfSize(20, UIFontWeightBold));
    return one->sizeThatFits({1000, 1000}).height;
  };
  label->setNumberOfLines(0);
  const CGSize wrapped = label->sizeThatFits({100, 1000});
  EXPECT_LE(wrapped.width, 100);
  EXPECT_GE(wrapped.height, lineHeight("验证手机号") + 2 * lineHeight("number") - 2);
  label->setNumberOfLines(2);
  EXPECT_LT(label->sizeThatFits({100, 1000}).height, wrapped.height);
}

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Pixels that no other view covers then read as pure white, which the checks rely on.
    root->view()->setBackgroundColor(UIColor::whiteColor());
  }
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root;
};

TEST_F(Screenshot, PixelsShowRoundedClippedViewsTextAndButtons) {
  auto view = root->view();
  // A rounded card that clips a green child reaching past its corner.
  auto card = UIView::initWithFrame(CGRectMake(20, 100, 200, 100));
  card->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
  card->layer()->setCornerRadius(30);
  card->setClipsToBounds(true);
  // In screen points the child covers (10, 90) to (60, 140). Clipping leaves the part from (20,
  // 100), less the card's rounded corner.
  auto corner = UIView::initWithFrame(CGRectMake(-10, -10, 50, 50));
  corner->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
  card->addSubview(corner);
  view->addSubview(card);
  // Half-transparent and hidden views.
  auto faded = UIView::initWithFrame(CGRectMake(250, 100, 50, 50));
  faded->setBackgroundColor(UIColor::blackColor());
  faded->setAlpha(0.5);
  view->addSubview(faded);
  auto hidden = UIView::initWithFrame(CGRectMake(310, 100, 50, 50));
  hidden->setBackgroundColor(UIColor::blackColor());
  hidden->setHidden(true);
  view->addSubview(hidden);
  // A label and a button with the stretched face and a white title.
  auto label = std::make_shared<UILabel>(CGRectMake(20, 250, 350, 40));
  label->setText("裁剪头像 Crop");
  label->setFont(UIFont::systemFontOfSize(28, UIFontWeightSemibold));
  view->addSubview(label);
  auto button = UIButton::buttonWithType(UIButtonType::system);
  button->setFrame(CGRectMake(24, 400, 342, 50));
  button->setBackgroundImage(buttonImage(), UIControlStateNormal);
  button->setAttributedTitle(
      NSAttributedString::initWithString(
          "本机号码一键验证",
          {{NSFontAttributeName, UIFont::systemFontOfSize(16, UIFontWeightSemibold)},
           {NSForegroundColorAttributeName, UIColor::whiteColor()}}),
      UIControlStateNormal);
  view->addSubview(button);

  auto shot = UIScreenshotImage();
  ASSERT_NE(shot, nullptr);
  // The default screen of 390 by 844 points at scale 3 gives 1170 by 2532 pixels.
  ASSERT_EQ(shot->CGImage()->width(), 1170u);
  ASSERT_EQ(shot->CGImage()->height(), 2532u);
  const RGBA white{255, 255, 255, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255};
  // This is (2, 2) within the card, about 39.6 from the arc's centre at (30, 30) and so beyond the
  // radius of 30. The next point, (15, 15) within the card, is about 21.2 away and shows the
  // child.
  EXPECT_EQ(at(shot, 22, 102), white) << "outside the rounded corner";
  EXPECT_EQ(at(shot, 35, 115), green) << "the child, inside the corner";
  EXPECT_EQ(at(shot, 120, 150), red) << "the card's middle";
  EXPECT_EQ(at(shot, 218, 198), white) << "outside the far corner";
  // Half of 255 is 127.5, so rounding either way is accepted.
  EXPECT_NEAR(at(shot, 275, 125)[0], 128, 1) << "half-transparent black";
  EXPECT_EQ(at(shot, 335, 125), white) << "hidden";
  EXPECT_EQ(at(shot, 25, 401), white) << "the button face's corner";
  EXPECT_EQ(at(shot, 28, 425), (RGBA{60, 52, 137, 255})) << "the face's left edge";

  // The text leaves dark pixels in the label and white ones in the button, and none elsewhere.
  auto count = [&](CGRect r, auto&& pred) {
    int n = 0;
    // A step of a third of a point is one pixel at scale 3.
    for (CGFloat y = r.origin.y; y < CGRectGetMaxY(r); y += 1.0 / 3)
      for (CGFloat x = r.origin.x; x < CGRectGetMaxX(r); x += 1.0 / 3) n += pred(at(shot, x, y));
    return n;
  };
  // The button face counts as neither dark nor light: its blue of 137 is above 80, and its other
  // channels are far below 200.
  auto dark = [](RGBA p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; };
  auto light = [](RGBA p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
  EXPECT_GT(count(CGRectMake(20, 250, 350, 40), dark), 500);
  EXPECT_EQ(count(CGRectMake(20, 300, 350, 40), dark), 0);
  // The area lies inside the button and clear of its corners, so white pixels here come from the
  // title and not from the page.
  EXPECT_GT(count(CGRectMake(40, 405, 300, 40), light), 300);
}

// Latin, Greek and Cyrillic in the system face, Chinese from the CJK face and emoji in colour,
// each measured with the face that draws it.
TEST_F(Screenshot, MixedScriptsDrawEachInItsFaceAndEmojiInColour) {
  const auto font = UIFont::systemFontOfSize(40);
  auto width = [&](const char* text) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(font);
    return label->sizeThatFits({1000, 1000}).width;
  };
  // Punctuation from the Latin face keeps its own narrow width, not a CJK face's full em.
  for (const char* narrow : {"·", "“", "'"}) EXPECT_LT(width(narrow), 20) << narrow;
  // So do digits and "#", which the emoji face also holds (as keycap bases, twice as wide).
  EXPECT_LT(width("# 0123456789"), 40 * 0.65 * 12) << "digits drawn in the emoji face";

  const CGFloat latin = width("Hi Ωж "), chinese = width("Hi Ωж 中文 ");
  auto label = std::make_shared<UILabel>();
  label->setText("Hi Ωж 中文 😀");
  label->setFont(font);
  const CGSize size = label->sizeThatFits({1000, 1000});
  label->setFrame(CGRectMake(10, 100, size.width, size.height));
  root->view()->addSubview(label);
  auto shot = UIScreenshotImage();
  ASSERT_NE(shot, nullptr);

  auto count = [&](CGFloat from, CGFloat to, auto&& pred) {
    int n = 0;
    for (CGFloat y = 100; y < 100 + size.height; y += 1.0 / 3)
      for (CGFloat x = 10 + from; x < 10 + to; x += 1.0 / 3) n += pred(at(shot, x, y));
    return n;
  };
  auto dark = [](RGBA p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; };
  auto yellow = [](RGBA p) { return p[0] > 180 && p[1] > 120 && p[2] < 120; };
  EXPECT_GT(count(0, latin, dark), 300);
  EXPECT_EQ(count(0, chinese, yellow), 0);
  EXPECT_GT(count(latin, chinese, dark), 300);
  EXPECT_GT(count(chinese, size.width, yellow), 1000) << "the emoji in colour";
  // The emoji's ink ends at the measured width: measured with the face that drew it.
  EXPECT_GT(count(size.width - 8, size.width, yellow), 0);
  EXPECT_EQ(count(size.width, size.width + 40, yellow), 0);
}

TEST_F(Screenshot, ZoomedScrollViewShowsTheScaledContentAtItsOffset) {
  // A 200 × 100 picture, red on the left and blue on the right, zoomed 2× and scrolled to 150.
  auto format = UIGraphicsImageRendererFormat::defaultFormat();
  // One pixel per point, so the picture is 200 by 100 in both.
  format->setScale(1);
  auto picture = UIGraphicsImageRenderer({200, 100}, format).imageWithActions([](auto& context) {
    UIColor::redColor()->setFill();
    context.fillRect(CGRectMake(0, 0, 100, 100));
    UIColor::colorWithRed(0, 0, 1, 1)->setFill();
    context.fillRect(CGRectMake(100, 0, 100, 100));
  });
  struct Zoom : UIScrollViewDelegate {
    std::shared_ptr<UIView> view;
    std::shared_ptr<UIView> viewForZoomingInScrollView(
        const std::shared_ptr<UIScrollView>&) override {
      return view;
    }
  };
  auto zoom = std::make_shared<Zoom>();
  auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 100, 100, 100));
  zoom->view = UIImageView::initWithImage(picture);
  scroll->addSubview(zoom->view);
  scroll->setContentSize(picture->size());
  // The delegate and the maximum come before the zoom: UIKit asks the delegate which view to scale
  // and limits the scale to the maximum, which is 1 by default.
  scroll->setDelegate(zoom);
  scroll->setMaximumZoomScale(4);
  scroll->setClipsToBounds(true);
  scroll->setZoomScale(2);
  scroll->setContentOffset({150, 0});
  root->view()->addSubview(scroll);

  auto shot = UIScreenshotImage();
  // Screen x plus the offset, divided by the zoom: (25 + 150) / 2 = 87.5, left of the colour
  // change at 100. For x = 75 it is 112.5, right of it.
  EXPECT_EQ(at(shot, 25, 150), (RGBA{255, 0, 0, 255}));  // picture x 87.5
  EXPECT_EQ(at(shot, 75, 150), (RGBA{0, 0, 255, 255}));  // picture x 112.5
  // Without clipping the zoomed picture would reach x = 250, as it is 400 points wide and starts
  // at -150.
  EXPECT_EQ(at(shot, 150, 150), (RGBA{255, 255, 255, 255})) << "clipped to the scroll view";
}

TEST_F(Screenshot, PresentedSheetIsDrawnOverADimmedScreenAndWrittenAsPNG) {
  auto sheet = std::make_shared<UIViewController>();
  sheet->view()->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
  // Presented without animation, so the capture below can expect the sheet in its final place.
  root->presentViewController(sheet, false);
  const auto dir = std::filesystem::temp_directory_path() / "orvanta-screenshot-test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "sheet.png";
  UIScreenshotWritePNG(file);
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // The scale is passed in to turn 1170 by 2532 pixels back into 390 by 844 points.
  auto shot = UIImage::imageWithData(bytes, 3);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->size(), (CGSize{390, 844}));
  // White keeps 60% of its value under the dimming: 255 × 0.6 = 153.
  EXPECT_EQ(at(shot, 195, 20), (RGBA{153, 153, 153, 255})) << "white dimmed by 40%";
  EXPECT_EQ(at(shot, 195, 400), (RGBA{0, 0, 255, 255})) << "the sheet";
  EXPECT_EQ(at(shot, 0.5, 57.5), (RGBA{153, 153, 153, 255})) << "the sheet's rounded top corner";

  // The folder is not created for the caller; a path that cannot be written throws.
  EXPECT_THROW(UIScreenshotWritePNG(dir / "missing" / "x.png"), std::runtime_error);
  std::filesystem::remove_all(dir);
  // The sheet is still presented, so the whole window is hidden at the end.
  window->setHidden(true);
}

}  // namespace
