/*
 * Stores actions with the event bits they answer to and runs the matching ones when events are
 * sent. Both addTarget templates and addAction end in the same list; a flag tells closures, which
 * have no target, from target actions. A tap first checks that the control can be reached and then
 * goes through the ordinary send. The state is computed from three flags on each call.
 */
#include "UIKit/UIControl.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIWindow.h"

UIControl::UIControl(CGRect frame) : UIView(frame) {}

bool UIControl::isEnabled() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return enabled_;
}

void UIControl::setEnabled(bool enabled) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  enabled_ = enabled;
}

bool UIControl::isSelected() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return selected_;
}

void UIControl::setSelected(bool selected) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  selected_ = selected;
}

bool UIControl::isHighlighted() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return highlighted_;
}

void UIControl::setHighlighted(bool highlighted) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  highlighted_ = highlighted;
}

UIControlState UIControl::state() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  UIControlState s = UIControlStateNormal;
  // Flags combine as bits: disabled (2) and selected (4) give 6.
  if (!enabled_) s |= UIControlStateDisabled;
  if (highlighted_) s |= UIControlStateHighlighted;
  if (selected_) s |= UIControlStateSelected;
  return s;
}

void UIControl::addTargetAction(
    const std::shared_ptr<void>& target, const void* identity, std::vector<unsigned char> key,
    std::function<void(const std::shared_ptr<void>&, const std::shared_ptr<UIControl>&)> invoke,
    UIControlEvents events) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (events == 0) return;
  for (auto& a : actions_) {
    // A dead entry must not be merged into: a new object can get the address of a destroyed one,
    // and its action would then never run.
    if (!a.closure && a.identity == identity && a.key == key && !a.target.expired()) {
      a.events |= events;
      return;
    }
  }
  actions_.push_back({target, identity, std::move(key), false, std::move(invoke), events});
}

void UIControl::removeTarget(const void* target, UIControlEvents events) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // A null target also strips closures, which no target pointer can match. An entry for touch up
  // inside and value changed that loses the first still answers to the second.
  for (auto& a : actions_)
    if (!target || (!a.closure && a.identity == target)) a.events &= ~events;
  std::erase_if(actions_, [](const Action& a) { return a.events == 0; });
}

void UIControl::addAction(std::function<void(const std::shared_ptr<UIControl>& sender)> action,
                          UIControlEvents events) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!action || events == 0) return;
  // Closures are never merged, so adding the same one twice runs it twice.
  actions_.push_back(
      {{},
       nullptr,
       {},
       true,
       [action = std::move(action)](const std::shared_ptr<void>&,
                                    const std::shared_ptr<UIControl>& sender) { action(sender); },
       events});
}

size_t UIControl::numberOfTargets() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // A target with several actions counts once, by its address.
  std::vector<const void*> seen;
  for (const auto& a : actions_)
    if (!a.closure && !a.target.expired() &&
        std::find(seen.begin(), seen.end(), a.identity) == seen.end())
      seen.push_back(a.identity);
  return seen.size();
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto self = sharedAs<UIControl>();  // an action may drop the last reference to the control
  // Actions may add or remove entries while running, which would invalidate a loop over the live
  // list. An entry removed during the send can therefore still run in it.
  const auto actions = actions_;
  for (const auto& a : actions) {
    if ((a.events & events) == 0) continue;
    if (a.closure) {
      a.invoke(nullptr, self);
      continue;
    }
    // The lock keeps the target alive until its action returns.
    if (auto target = a.target.lock()) a.invoke(target, self);
  }
  // Targets found dead are dropped here. A closure's empty weak pointer always reads as expired,
  // so closures must be excluded.
  std::erase_if(actions_, [](const Action& a) { return !a.closure && a.target.expired(); });
}

bool UIControl::userTap() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!enabled_ || !window()) return false;
  // The walk starts at the control itself and goes up, so one hidden ancestor is enough to refuse.
  // An alpha of 0.005 counts as transparent, 0.02 does not.
  for (std::shared_ptr<const UIView> v = sharedAs<UIView>(); v; v = v->superview())
    if (v->isHidden() || v->alpha() < 0.01 || !v->isUserInteractionEnabled()) return false;
  sendActionsForControlEvents(UIControlEventTouchDown);
  // Both events go in one send, so an action registered for both runs once per tap.
  sendActionsForControlEvents(UIControlEventTouchUpInside | UIControlEventPrimaryActionTriggered);
  return true;
}
