#pragma once
// The on-screen keyboard: a panel at the bottom of the window, of the platform's keyboard height
// for the device profile, shown while a view that takes typing is the window's first responder.
// It covers what lies below it and changes no safe area. Drawn plainly, without keys: what is
// typed comes from the simulated user through the text field itself.

#include "UIKit/UIView.h"

class UIKeyboard : public UIView {
 public:
  // 336 points on a profile with a bottom safe area (a home indicator), 260 without; never more
  // than half the screen.
  static CGFloat heightForScreen(CGSize screen, CGFloat bottomSafeArea);

  void drawRect(CGRect rect) override;
};
