#pragma once
// The root of UIKit's event-handling objects. UIKit objects are always owned by shared_ptr
// (create them with std::make_shared or their init functions): views, windows and controllers
// hand out references to themselves.

#include <memory>

#include "Foundation/NSObject.h"

class UIResponder : public NSObject, public std::enable_shared_from_this<UIResponder> {
 public:
  UIResponder();

  // First-responder status. The base class never becomes first responder; views track it per
  // window.
  virtual bool canBecomeFirstResponder() const;
  virtual bool canResignFirstResponder() const;
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  virtual bool isFirstResponder() const;

 protected:
  template <class T>
  std::shared_ptr<T> sharedAs() {
    return std::static_pointer_cast<T>(shared_from_this());
  }
  template <class T>
  std::shared_ptr<const T> sharedAs() const {
    return std::static_pointer_cast<const T>(shared_from_this());
  }
};
