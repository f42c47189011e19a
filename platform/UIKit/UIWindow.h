#pragma once
// The root of a view tree on the screen. A window belongs to a window scene, shows its root view
// controller's view sized to itself, and holds the first responder of its tree.

#include <memory>

#include "UIKit/UIView.h"

class UIViewController;
class UIWindowScene;

class UIWindow : public UIView {
 public:
  // A hidden window outside any scene; initWithFrame is the usual way to make one.
  explicit UIWindow(CGRect frame = CGRectZero);
  // A hidden window in the application's scene, as the platform does for applications that
  // create their window themselves.
  static std::shared_ptr<UIWindow> initWithFrame(CGRect frame);

  std::shared_ptr<UIViewController> rootViewController() const;
  // Replaces the root view controller's view in this window with the new one's (loading it),
  // sized to the window's bounds.
  void setRootViewController(std::shared_ptr<UIViewController> controller);

  // Shows the window and makes it its scene's key window (joining the application's scene first
  // when it has none).
  void makeKeyAndVisible();
  bool isKeyWindow() const;

  std::shared_ptr<UIWindowScene> windowScene() const;
  // Moves the window to the scene; null takes it out of its scene.
  void setWindowScene(const std::shared_ptr<UIWindowScene>& scene);

  // Keeps the root view and the views of the controllers presented over it sized to the window.
  void layoutSubviews() override;

  // The keyboard panel while the window's first responder is a text field, else null. It lies
  // over everything in the window, at its bottom, and is drawn after it.
  std::shared_ptr<UIView> keyboard() const;

 private:
  friend class UIView;

  std::shared_ptr<UIView> firstResponderView() const;
  void scheduleLayoutPass();

  std::shared_ptr<UIViewController> rootViewController_;
  std::weak_ptr<UIWindowScene> windowScene_;
  std::weak_ptr<UIView> firstResponder_;
  mutable std::shared_ptr<UIView> keyboard_;
  bool layoutPassScheduled_ = false;
};
