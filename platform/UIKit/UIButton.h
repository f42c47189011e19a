#pragma once
// A button: a title (plain or attributed), a title colour and a background image for each
// control state, a state without its own falling back to the normal state's. A system button
// draws an uncoloured title in its tint colour (grey while disabled); a custom one in white.
//
// The title label holds the title's font; like the platform's it is made on first use, but it
// is drawn by the button rather than added as a subview, so a search of the view tree finds the
// button, not a label inside it.

#include <map>
#include <memory>
#include <string>

#include "UIKit/NSAttributedString.h"
#include "UIKit/UIControl.h"

class UIColor;
class UIImage;
class UILabel;

enum class UIButtonType { custom = 0, system = 1, detailDisclosure = 2, close = 7 };

class UIButton : public UIControl {
 public:
  explicit UIButton(UIButtonType type = UIButtonType::custom, CGRect frame = CGRectZero);
  static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

  UIButtonType buttonType() const;

  // An empty title means none for that state.
  void setTitle(std::string title, UIControlState state);
  // The state's own title, else the normal state's; empty when neither has one.
  std::string titleForState(UIControlState state) const;
  void setAttributedTitle(std::shared_ptr<NSAttributedString> title, UIControlState state);
  std::shared_ptr<NSAttributedString> attributedTitleForState(UIControlState state) const;
  void setTitleColor(std::shared_ptr<UIColor> color, UIControlState state);
  std::shared_ptr<UIColor> titleColorForState(UIControlState state) const;
  void setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state);
  std::shared_ptr<UIImage> backgroundImageForState(UIControlState state) const;

  // For the current state(); the attributed title's string when there is one.
  std::string currentTitle() const;
  std::shared_ptr<NSAttributedString> currentAttributedTitle() const;
  // The colour the title is drawn in now.
  std::shared_ptr<UIColor> currentTitleColor() const;
  std::shared_ptr<UIImage> currentBackgroundImage() const;

  // Holds the title's font (15-point system font unless set) and its line settings.
  std::shared_ptr<UILabel> titleLabel() const;

  // The title's size with some room around it, or the background image's, whichever is larger.
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;

 private:
  template <class V>
  static V lookup(const std::map<UIControlState, V>& values, UIControlState state) {
    if (auto it = values.find(state); it != values.end()) return it->second;
    if (auto it = values.find(UIControlStateNormal); it != values.end()) return it->second;
    return V{};
  }
  std::shared_ptr<NSAttributedString> titleToDraw() const;

  UIButtonType type_;
  std::map<UIControlState, std::string> titles_;
  std::map<UIControlState, std::shared_ptr<NSAttributedString>> attributedTitles_;
  std::map<UIControlState, std::shared_ptr<UIColor>> titleColors_;
  std::map<UIControlState, std::shared_ptr<UIImage>> backgroundImages_;
  mutable std::shared_ptr<UILabel> titleLabel_;
};
