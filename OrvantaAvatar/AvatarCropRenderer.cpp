#include "OrvantaAvatar/AvatarCropRenderer.h"

#include <algorithm>

#include "Foundation/NSDataBase64.h"
#include "OrvantaAvatar/AvatarImage.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphicsImageRenderer.h"

namespace orvanta {

std::string renderCropDataURL(const std::shared_ptr<UIImage>& image, CGRect cropRect) {
  if (!image) throw AvatarImage::InvalidImage::invalid;
  const CGSize picture = image->size();
  const CGRect c = CGRectIntersection(cropRect, CGRectMake(0, 0, picture.width, picture.height));
  if (!(c.size.width > 0) || !(c.size.height > 0)) throw AvatarImage::InvalidImage::invalid;

  // A crop under 256 points keeps its size; nothing is enlarged.
  const CGFloat m = std::min(c.size.height, c.size.width);
  const CGFloat o = std::min(m, kAvatarCropMaxSide);
  if (!(o > 0)) throw AvatarImage::InvalidImage::invalid;

  // Scale 1, so the output's pixels are its points whatever the screen's scale.
  auto format = std::make_shared<UIGraphicsImageRendererFormat>();
  format->setScale(1);
  format->setOpaque(true);
  const CGFloat k = o / m;

  UIGraphicsImageRenderer renderer(CGSizeMake(o, o), format);
  const auto rendered = renderer.imageWithActions([&](UIGraphicsImageRendererContext& context) {
    UIColor::blackColor()->setFill();
    context.fillRect(CGRectMake(0, 0, o, o));
    // The centre of the crop falls on the centre of the output; of a crop that is not square the
    // longer side is cut equally at both ends.
    image->drawInRect(CGRectMake((o - k * c.size.width) * 0.5 - c.origin.x * k,
                                 (o - k * c.size.height) * 0.5 - c.origin.y * k, k * picture.width,
                                 k * picture.height));
  });
  return avatarJPEGDataURL(UIImageJPEGRepresentation(rendered, 0.8));
}

std::string avatarJPEGDataURL(const std::optional<std::vector<std::uint8_t>>& jpeg) {
  if (!jpeg || jpeg->empty() || jpeg->size() > kAvatarCropMaxJPEGBytes)
    throw AvatarImage::InvalidImage::invalid;
  return "data:image/jpeg;base64," + NSDataBase64EncodedString(*jpeg);
}

}  // namespace orvanta
