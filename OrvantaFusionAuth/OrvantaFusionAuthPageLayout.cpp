// Where the verification page's elements go. The number, the slogan and the two buttons hang
// from one anchor worked out from the container's height, so the column sits lower on a tall
// screen without drifting off a short one; the agreement keeps to the bottom edge.

#include <algorithm>
#include <cmath>

#include "OrvantaFusionAuth/OrvantaFusionAuthDelegate.h"

namespace orvanta {

double OrvantaFusionAuthDelegate::orvantaNumberBaseForHeight(double height) {
  double base = 0.23 * height;
  if (std::isnan(base)) return 96;
  if (base > 160) base = 160;
  if (base < 96) base = 96;
  return base;
}

CGRect OrvantaFusionAuthDelegate::orvantaNumberFrame(CGSize superviewSize, CGRect frame) {
  const double base = orvantaNumberBaseForHeight(superviewSize.height);
  return CGRectMake(std::max((superviewSize.width - frame.size.width) / 2, 0.0), base,
                    frame.size.width, frame.size.height);
}

CGRect OrvantaFusionAuthDelegate::orvantaSloganFrame(CGSize superviewSize, CGRect frame) {
  const double base = orvantaNumberBaseForHeight(superviewSize.height);
  return CGRectMake(frame.origin.x, base + 48, frame.size.width, frame.size.height);
}

CGRect OrvantaFusionAuthDelegate::orvantaOneTapButtonFrame(CGSize superviewSize, CGRect) {
  const double base = orvantaNumberBaseForHeight(superviewSize.height);
  return CGRectMake(24, base + 100, std::max(superviewSize.width - 48, 0.0), 50);
}

CGRect OrvantaFusionAuthDelegate::orvantaOtherNumberButtonFrame(CGSize superviewSize, CGRect) {
  const double base = orvantaNumberBaseForHeight(superviewSize.height);
  return CGRectMake(24, base + 164, std::max(superviewSize.width - 48, 0.0), 44);
}

CGRect OrvantaFusionAuthDelegate::orvantaAgreementFrame(CGSize superviewSize, CGRect) {
  return CGRectMake(24, std::max(superviewSize.height - 160, 0.0),
                    std::max(superviewSize.width - 48, 0.0), 112);
}

}  // namespace orvanta
