#pragma once
// Screens that the system draws over an app (the document picker, the share sheet) are answered
// by the person at the device, never by the app, which only hears the outcome. In this headless
// stand-in that person is the one system-screen user installed here: each such screen tells it
// when its presentation begins, and it answers through the screen's own user-side operations on a
// later main-queue turn, once the screen is up.
//
// Without a user installed, a system screen stays up until the app dismisses it, as one would in
// front of nobody.

#include <memory>

class UIViewController;

class UISystemScreenUser {
 public:
  virtual ~UISystemScreenUser() = default;

  // Main thread, while the screen is being presented. The user finds out what kind of screen it
  // is from its class, so screens of frameworks above UIKit can use the same hook.
  virtual void systemScreenWillAppear(const std::shared_ptr<UIViewController>& screen) = 0;

  // The installed user, or null. Main thread only, like the screens that call it.
  static std::shared_ptr<UISystemScreenUser> current();
  static void setCurrent(std::shared_ptr<UISystemScreenUser> user);
};

// What a system screen calls as its presentation begins: tells the installed user, if any.
void UISystemScreenWillAppear(const std::shared_ptr<UIViewController>& screen);

// Whether a person could answer the screen now: it is presented, its presentation has finished,
// nothing is presented over it and it is not being dismissed. Main thread.
bool UISystemScreenIsAnswerable(const UIViewController& screen);
