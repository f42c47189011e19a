#pragma once
// A view that turns touches into actions: targets registered for control events are sent the
// action when those events happen. Targets are held weakly, as on the platform, so a screen that
// registers itself on its own buttons does not keep itself alive; an action whose target is gone
// is skipped.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "UIKit/UIView.h"

// The platform's bit values.
using UIControlEvents = uint64_t;
inline constexpr UIControlEvents UIControlEventTouchDown = 1 << 0;
inline constexpr UIControlEvents UIControlEventTouchDownRepeat = 1 << 1;
inline constexpr UIControlEvents UIControlEventTouchDragInside = 1 << 2;
inline constexpr UIControlEvents UIControlEventTouchDragOutside = 1 << 3;
inline constexpr UIControlEvents UIControlEventTouchDragEnter = 1 << 4;
inline constexpr UIControlEvents UIControlEventTouchDragExit = 1 << 5;
inline constexpr UIControlEvents UIControlEventTouchUpInside = 1 << 6;
inline constexpr UIControlEvents UIControlEventTouchUpOutside = 1 << 7;
inline constexpr UIControlEvents UIControlEventTouchCancel = 1 << 8;
inline constexpr UIControlEvents UIControlEventValueChanged = 1 << 12;
inline constexpr UIControlEvents UIControlEventPrimaryActionTriggered = 1 << 13;
inline constexpr UIControlEvents UIControlEventEditingDidBegin = 1 << 16;
inline constexpr UIControlEvents UIControlEventEditingChanged = 1 << 17;
inline constexpr UIControlEvents UIControlEventEditingDidEnd = 1 << 18;
inline constexpr UIControlEvents UIControlEventEditingDidEndOnExit = 1 << 19;
inline constexpr UIControlEvents UIControlEventAllTouchEvents = 0x0FFF;
inline constexpr UIControlEvents UIControlEventAllEvents = 0xFFFFFFFF;

using UIControlState = uint64_t;
inline constexpr UIControlState UIControlStateNormal = 0;
inline constexpr UIControlState UIControlStateHighlighted = 1 << 0;
inline constexpr UIControlState UIControlStateDisabled = 1 << 1;
inline constexpr UIControlState UIControlStateSelected = 1 << 2;

class UIControl : public UIView {
 public:
  explicit UIControl(CGRect frame = CGRectZero);

  bool isEnabled() const;
  void setEnabled(bool enabled);
  bool isSelected() const;
  void setSelected(bool selected);
  bool isHighlighted() const;
  void setHighlighted(bool highlighted);
  // The combination of disabled, highlighted and selected that holds now.
  UIControlState state() const;

  // addTarget:action:forControlEvents:. A null target is ignored (there is no responder chain to
  // search). Adding the same target and action again for more events adds the events.
  template <class T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*action)(), UIControlEvents events) {
    if (!target || !action) return;
    addTargetAction(
        target, target.get(), actionKey(action),
        [action](const std::shared_ptr<void>& t, const std::shared_ptr<UIControl>&) {
          (static_cast<T*>(t.get())->*action)();
        },
        events);
  }
  template <class T>
  void addTarget(const std::shared_ptr<T>& target,
                 void (T::*action)(const std::shared_ptr<UIControl>& sender),
                 UIControlEvents events) {
    if (!target || !action) return;
    addTargetAction(
        target, target.get(), actionKey(action),
        [action](const std::shared_ptr<void>& t, const std::shared_ptr<UIControl>& s) {
          (static_cast<T*>(t.get())->*action)(s);
        },
        events);
  }
  // Removes the events from every action of the target (of every target when null); an action
  // left with no events goes.
  void removeTarget(const void* target, UIControlEvents events);
  // A closure action (addAction:forControlEvents:). It is held strongly: capture the objects it
  // uses weakly.
  void addAction(std::function<void(const std::shared_ptr<UIControl>& sender)> action,
                 UIControlEvents events);
  // The targets with a live object, in the order they were first added.
  size_t numberOfTargets() const;

  // Sends the actions registered for any of the events, in the order they were added, whatever
  // the control's state, as the platform does. Actions added or removed meanwhile take effect
  // with the next send.
  void sendActionsForControlEvents(UIControlEvents events);

  // The person's tap: touch down, then touch up inside (and the primary action). Refused (false,
  // nothing sent) when the control is disabled, or it or a view above it is hidden, fully
  // transparent or does not take touches, or it is in no window.
  virtual bool userTap();

 private:
  struct Action {
    std::weak_ptr<void> target;  // empty for closure actions
    const void* identity;
    std::vector<unsigned char> key;  // the member function pointer's bytes
    bool closure;
    std::function<void(const std::shared_ptr<void>&, const std::shared_ptr<UIControl>&)> invoke;
    UIControlEvents events;
  };
  template <class F>
  static std::vector<unsigned char> actionKey(F action) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&action);
    return {bytes, bytes + sizeof action};
  }
  void addTargetAction(
      const std::shared_ptr<void>& target, const void* identity, std::vector<unsigned char> key,
      std::function<void(const std::shared_ptr<void>&, const std::shared_ptr<UIControl>&)> invoke,
      UIControlEvents events);

  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  std::vector<Action> actions_;
};
