#pragma once
// The one screen: a device profile rather than hardware. The launch's --screen option changes it.

#include <memory>

#include "CoreGraphics/CGGeometry.h"
#include "UIKit/UIEdgeInsets.h"

class UIScreen {
 public:
  struct Profile {
    CGSize size;                  // in points
    CGFloat scale;                // pixels per point
    UIEdgeInsets safeAreaInsets;  // the parts of the screen that bars and corners cover
    bool operator==(const Profile&) const = default;
  };
  // A current phone: 390 by 844 points at scale 3, with a notch and a home indicator.
  static constexpr Profile defaultProfile{{390, 844}, 3, {47, 0, 34, 0}};

  static const std::shared_ptr<UIScreen>& mainScreen();

  // The whole screen in points, with its origin at (0, 0).
  CGRect bounds() const;
  CGFloat scale() const;
  // The main screen's scale from any thread, for image renderers, which run anywhere.
  static CGFloat mainScreenScaleOnAnyThread();
  const Profile& profile() const;
  // Windows keep their frames; what is created afterwards sees the new profile.
  void setProfile(const Profile& profile);

 private:
  Profile profile_ = defaultProfile;
};
