// The framed square becomes a small JPEG data URL: the draw rectangles and output sizes of a
// 400 by 300 picture, refusals, transparency, and the bound on the encoded bytes.

#include <gtest/gtest.h>

#include <regex>

#include "AvatarPictures.h"
#include "Foundation/NSDataBase64.h"
#include "OrvantaAvatar/AvatarCropRenderer.h"
#include "OrvantaAvatar/AvatarImage.h"

namespace orvanta {
namespace {

using testing::kBandColours;

// The JPEG inside a data URL, decoded.
std::shared_ptr<UIImage> decode(const std::string& dataURL) {
  const std::string prefix = "data:image/jpeg;base64,";
  EXPECT_EQ(dataURL.rfind(prefix, 0), 0u);
  EXPECT_TRUE(std::regex_match(dataURL.substr(prefix.size()), std::regex("[A-Za-z0-9+/]+=*")));
  const auto bytes = NSDataFromBase64EncodedString(dataURL.substr(prefix.size()));
  if (!bytes) return nullptr;
  return UIImage::imageWithData(*bytes);
}

TEST(AvatarCropRenderer, DrawsTheCropCentredAndAtMost256PixelsASide) {
  const auto picture = testing::bandedPicture(400, 300);
  // Bands are 100 points wide; each row gives where output columns should show which band.
  const struct {
    CGRect crop;
    std::size_t side;
    std::vector<std::pair<int, int>> columnBands;
  } cases[] = {
      // k = 256/300: columns 50 to 350, band edges at 42.7, 128 and 213.3.
      {CGRectMake(50, 0, 300, 300), 256, {{20, 0}, {85, 1}, {170, 2}, {235, 3}}},
      // Not square: the middle 300 by 300 fills the output, the same draw rectangle.
      {CGRectMake(0, 0, 400, 300), 256, {{20, 0}, {85, 1}, {170, 2}, {235, 3}}},
      // Smaller than 256: kept at its size, k = 1, drawn at (-100, -60).
      {CGRectMake(100, 60, 120, 120), 120, {{5, 1}, {95, 1}, {105, 2}, {115, 2}}},
      // Past the picture's corner: only the 50 by 50 inside counts.
      {CGRectMake(350, 250, 100, 100), 50, {{5, 3}, {45, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.crop.origin.x) + "," + std::to_string(c.crop.origin.y));
    const auto output = decode(renderCropDataURL(picture, c.crop));
    ASSERT_TRUE(output);
    const auto bitmap = output->CGImage();
    EXPECT_EQ(bitmap->width(), c.side);
    EXPECT_EQ(bitmap->height(), c.side);
    for (const auto& [x, band] : c.columnBands)
      for (std::size_t y : {std::size_t(2), c.side / 2, c.side - 3})
        EXPECT_TRUE(testing::near(bitmap->pixelAt(x, y), kBandColours[band]))
            << "column " << x << " row " << y;
  }
}

TEST(AvatarCropRenderer, RefusesACropWithNothingInsideThePicture) {
  const auto picture = testing::bandedPicture(400, 300);
  for (const CGRect crop : {CGRectMake(400, 0, 50, 50), CGRectMake(10, 10, 0, 50),
                            CGRectMake(10, 10, 50, 0), CGRectZero, CGRectMake(-60, 0, 50, 50)})
    EXPECT_THROW(renderCropDataURL(picture, crop), AvatarImage::InvalidImage);
  EXPECT_THROW(renderCropDataURL(nullptr, CGRectMake(0, 0, 10, 10)), AvatarImage::InvalidImage);
}

TEST(AvatarCropRenderer, TransparentPartsComeOutBlack) {
  const auto output =
      decode(renderCropDataURL(testing::bandedPicture(64, 64, 0), CGRectMake(0, 0, 64, 64)));
  ASSERT_TRUE(output);
  EXPECT_TRUE(testing::near(output->CGImage()->pixelAt(32, 32), {0, 0, 0, 255}, 8));
}

TEST(AvatarCropRenderer, TheEncodedPictureMayHoldUpTo262144Bytes) {
  EXPECT_NO_THROW(avatarJPEGDataURL(std::vector<std::uint8_t>(262144, 0xAB)));
  EXPECT_EQ(avatarJPEGDataURL(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF}),
            "data:image/jpeg;base64,/9j/");
  EXPECT_EQ(avatarJPEGDataURL(std::vector<std::uint8_t>{1}), "data:image/jpeg;base64,AQ==");
  for (const auto& refused :
       {std::optional<std::vector<std::uint8_t>>(), std::optional(std::vector<std::uint8_t>()),
        std::optional(std::vector<std::uint8_t>(262145, 0xAB))})
    EXPECT_THROW(avatarJPEGDataURL(refused), AvatarImage::InvalidImage);
}

}  // namespace
}  // namespace orvanta
