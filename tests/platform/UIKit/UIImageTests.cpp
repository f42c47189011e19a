#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UIImage.h"

namespace {

std::array<uint8_t, 4> pixel(const std::shared_ptr<UIImage>& image, size_t x, size_t y) {
  return image->CGImage()->pixelAt(x, y);
}

// A 400 × 300 picture: left half red, right half blue, with a transparent 10-pixel band on top.
std::shared_ptr<UIImage> picture() {
  auto format = UIGraphicsImageRendererFormat::defaultFormat();
  format->setScale(1);
  return UIGraphicsImageRenderer({400, 300}, format).imageWithActions([](auto& context) {
    UIColor::redColor()->setFill();
    context.fillRect(CGRectMake(0, 10, 200, 290));
    UIColor::colorWithRed(0, 0, 1, 1)->setFill();
    context.fillRect(CGRectMake(200, 10, 200, 290));
  });
}

TEST(UIGraphicsImageRenderer, DrawsAtTheFormatsScaleAndKeepsOutsideTransparent) {
  RunLoop::adoptCurrentThreadAsMain();
  // A rounded button face: 60 × 50 points at the default (screen) scale of 3.
  auto purple = UIColor::colorWithRed(60 / 255.0, 52 / 255.0, 137 / 255.0, 1);
  auto image = UIGraphicsImageRenderer({60, 50}).imageWithActions([&](auto&) {
    purple->setFill();
    UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 60, 50), 10)->fill();
  });
  EXPECT_EQ(image->scale(), 3);
  EXPECT_EQ(image->size(), (CGSize{60, 50}));
  ASSERT_EQ(image->CGImage()->width(), 180u);
  EXPECT_EQ(pixel(image, 0, 0)[3], 0);  // the corner lies outside the rounded rectangle
  EXPECT_EQ(pixel(image, 90, 75), (std::array<uint8_t, 4>{60, 52, 137, 255}));
  EXPECT_EQ(pixel(image, 90, 0)[3], 255);  // the straight top edge is inside

  // Sizes that cannot make a bitmap give an image without one, and run no actions.
  bool ran = false;
  for (CGSize bad : {CGSize{0, 10}, CGSize{-5, 10}, CGSize{NAN, 10}, CGSize{1e9, 10}}) {
    auto empty = UIGraphicsImageRenderer(bad).imageWithActions([&](auto&) { ran = true; });
    EXPECT_EQ(empty->CGImage(), nullptr);
    EXPECT_FALSE(UIImageJPEGRepresentation(empty, 0.8).has_value());
  }
  EXPECT_FALSE(ran);
}

// Widths that are not a multiple of the four pixels converted at a time, and the opacity that
// the conversion reads off every pixel, the last one included.
TEST(UIGraphicsImageRenderer, EveryPixelKeepsItsColourAndOpacityAtAnyWidth) {
  RunLoop::adoptCurrentThreadAsMain();
  auto green = UIColor::colorWithRed(10 / 255.0, 200 / 255.0, 30 / 255.0, 1);
  for (const CGFloat width : {1.0, 4.0, 7.0}) {
    SCOPED_TRACE(width);
    for (const bool lastPixelClear : {false, true}) {
      auto format = UIGraphicsImageRendererFormat::defaultFormat();
      format->setScale(1);
      auto image = UIGraphicsImageRenderer({width, 1}, format).imageWithActions([&](auto& c) {
        green->setFill();
        c.fillRect(CGRectMake(0, 0, lastPixelClear ? width - 1 : width, 1));
      });
      const size_t last = static_cast<size_t>(width) - 1;
      EXPECT_EQ(image->CGImage()->isOpaque(), !lastPixelClear);
      if (lastPixelClear) {
        EXPECT_EQ(pixel(image, last, 0)[3], 0);
      } else {
        EXPECT_EQ(pixel(image, last, 0), (std::array<uint8_t, 4>{10, 200, 30, 255}));
      }
      if (last > 0) {
        EXPECT_EQ(pixel(image, 0, 0), (std::array<uint8_t, 4>{10, 200, 30, 255}));
      }
    }
    auto opaque = UIGraphicsImageRendererFormat::defaultFormat();
    opaque->setScale(1);
    opaque->setOpaque(true);
    EXPECT_TRUE(UIGraphicsImageRenderer({width, 1}, opaque)
                    .imageWithActions([](auto&) {})
                    ->CGImage()
                    ->isOpaque());
  }
}

TEST(UIGraphicsImageRenderer, WorksOnAnyThreadWithItsOwnCurrentContext) {
  RunLoop::adoptCurrentThreadAsMain();
  // Callers such as an SDK's page callbacks render on threads of their own, at the same time.
  std::vector<std::shared_ptr<UIImage>> images(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < images.size(); ++i)
    threads.emplace_back([&images, i] {
      images[i] = UIGraphicsImageRenderer({60, 50}).imageWithActions([&](auto&) {
        UIColor::colorWithWhite(i / 4.0, 1)->setFill();
        UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 60, 50), 10)->fill();
      });
    });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(images[i]->scale(), 3);
    EXPECT_EQ(pixel(images[i], 90, 75)[0], static_cast<uint8_t>(std::lround(i / 4.0 * 255)));
  }
  EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);  // nothing left pushed here
}

TEST(UIGraphicsImageRenderer, ACropIsDrawnScaledOverBlackAndEncodesAsJPEG) {
  RunLoop::adoptCurrentThreadAsMain();
  auto source = picture();
  // The crop (50, 0, 300, 300) into 256 × 256 at scale 1, opaque: the picture at k = 256 / 300.
  auto format = UIGraphicsImageRendererFormat::defaultFormat();
  format->setScale(1);
  format->setOpaque(true);
  const CGFloat k = 256.0 / 300;
  auto crop = UIGraphicsImageRenderer({256, 256}, format).imageWithActions([&](auto& context) {
    UIColor::blackColor()->setFill();
    context.fillRect(CGRectMake(0, 0, 256, 256));
    source->drawInRect(CGRectMake(-50 * k, 0, 400 * k, 300 * k));
  });
  ASSERT_EQ(crop->CGImage()->width(), 256u);
  EXPECT_TRUE(crop->CGImage()->isOpaque());
  EXPECT_EQ(pixel(crop, 20, 128), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(crop, 236, 128), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(crop, 20, 3), (std::array<uint8_t, 4>{0, 0, 0, 255}));  // transparent → black

  auto jpeg = UIImageJPEGRepresentation(crop, 0.8);
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  auto decoded = UIImage::imageWithData(*jpeg);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->size(), (CGSize{256, 256}));
  const auto red = pixel(decoded, 20, 128);
  EXPECT_GT(red[0], 240);
  EXPECT_LT(red[2], 20);
  // A better quality gives more bytes.
  EXPECT_GT(UIImageJPEGRepresentation(crop, 1)->size(), UIImageJPEGRepresentation(crop, 0)->size());
  EXPECT_FALSE(UIImageJPEGRepresentation(crop, NAN).has_value());
}

TEST(UIImage, PNGKeepsAlphaAndBadDataGivesNoImage) {
  RunLoop::adoptCurrentThreadAsMain();
  auto source = picture();
  auto png = UIImagePNGRepresentation(source);
  ASSERT_TRUE(png.has_value());
  auto back = UIImage::imageWithData(*png, 2);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->size(), (CGSize{200, 150}));  // pixels over the scale
  EXPECT_EQ(pixel(back, 5, 5)[3], 0);
  EXPECT_EQ(pixel(back, 5, 50), (std::array<uint8_t, 4>{255, 0, 0, 255}));

  const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(UIImage::imageWithData(garbage), nullptr);
  EXPECT_EQ(UIImage::imageWithData({}), nullptr);
  std::vector<uint8_t> truncated(png->begin(), png->begin() + static_cast<long>(png->size() / 2));
  EXPECT_EQ(UIImage::imageWithData(truncated), nullptr);
  auto jpeg = *UIImageJPEGRepresentation(source, 0.5);
  jpeg.resize(jpeg.size() / 2);
  EXPECT_EQ(UIImage::imageWithData(jpeg), nullptr);
}

}  // namespace
