/*
 * Keeps titles, colours and background images by control state and works out what to show each
 * time it is asked, so a change of state needs no copying. Setters store or erase one entry, and
 * getters share one lookup that falls back to the normal state. Sizing and drawing both start from
 * titleToDraw and currentBackgroundImage, so they agree on the content. The public methods that
 * read or change a button assert the main thread.
 */
#include "UIKit/UIButton.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "UIKit/TextLayout.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"

namespace {

// Room the platform leaves around a system button's title when sizing it to fit.
constexpr CGFloat titlePaddingX = 0;
constexpr CGFloat titlePaddingY = 6;

}  // namespace

UIButton::UIButton(UIButtonType type, CGRect frame) : UIControl(frame), type_(type) {}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return std::make_shared<UIButton>(type);
}

UIButtonType UIButton::buttonType() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return type_;
}

void UIButton::setTitle(std::string title, UIControlState state) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Erasing the entry, rather than storing an empty string, lets the lookup fall back: a disabled
  // button whose own title is cleared shows the normal title again.
  if (title.empty()) {
    titles_.erase(state);
  } else {
    titles_[state] = std::move(title);
  }
}

std::string UIButton::titleForState(UIControlState state) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // The lookup matches the whole state value, not its bits. Disabled and highlighted together make
  // 3, so a title stored for disabled alone (2) is not found and the normal one is used.
  return lookup(titles_, state);
}

void UIButton::setAttributedTitle(std::shared_ptr<NSAttributedString> title, UIControlState state) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!title) {
    attributedTitles_.erase(state);
  } else {
    attributedTitles_[state] = std::move(title);
  }
}

std::shared_ptr<NSAttributedString> UIButton::attributedTitleForState(UIControlState state) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return lookup(attributedTitles_, state);
}

void UIButton::setTitleColor(std::shared_ptr<UIColor> color, UIControlState state) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!color) {
    titleColors_.erase(state);
  } else {
    titleColors_[state] = std::move(color);
  }
}

std::shared_ptr<UIColor> UIButton::titleColorForState(UIControlState state) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return lookup(titleColors_, state);
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!image) {
    backgroundImages_.erase(state);
  } else {
    backgroundImages_[state] = std::move(image);
  }
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(UIControlState state) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return lookup(backgroundImages_, state);
}

std::string UIButton::currentTitle() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // An attributed title wins even when it comes from the fallback: one set for the normal state
  // hides a plain title set for highlighted.
  if (auto attributed = currentAttributedTitle()) return attributed->string();
  return titleForState(state());
}

std::shared_ptr<NSAttributedString> UIButton::currentAttributedTitle() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return attributedTitleForState(state());
}

std::shared_ptr<UIColor> UIButton::currentTitleColor() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  const UIControlState s = state();
  // A colour set for the normal state is found here for a disabled button too, so the grey below
  // appears only when neither state has a colour.
  if (auto color = titleColorForState(s)) return color;
  if (type_ == UIButtonType::custom) return UIColor::whiteColor();
  // This tests the bit, so a button that is both disabled and selected is grey as well.
  if (s & UIControlStateDisabled)
    return UIColor::colorWithRed(142.0 / 255, 142.0 / 255, 147.0 / 255, 1);
  return tintColor();
}

std::shared_ptr<UIImage> UIButton::currentBackgroundImage() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return backgroundImageForState(state());
}

std::shared_ptr<UILabel> UIButton::titleLabel() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Made from a const method, hence the mutable member. Later calls return the same label, so a
  // font set on it reaches both measuring and drawing.
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleLabel_->setTextAlignment(NSTextAlignment::center);
  }
  return titleLabel_;
}

std::shared_ptr<NSAttributedString> UIButton::titleToDraw() const {
  // An attributed title is returned as it stands, without the label's font or the title colour
  // added; only a plain title is given those. Null means there is no title, and both callers test
  // for it.
  if (auto attributed = currentAttributedTitle()) return attributed;
  const std::string title = titleForState(state());
  if (title.empty()) return nullptr;
  return NSAttributedString::initWithString(
      title, {{NSFontAttributeName, titleLabel()->font()},
              {NSForegroundColorAttributeName, currentTitleColor()}});
}

CGSize UIButton::sizeThatFits(CGSize size) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  CGSize fit = CGSizeZero;
  if (auto title = titleToDraw()) {
    const CGSize text = orvanta::text::measure(
        *title, {titleLabel()->font(), nullptr, NSTextAlignment::center, 1}, 0);
    // The padding counts on both sides: text 40 wide and 18 high gives 40 by 30.
    fit = {text.width + 2 * titlePaddingX, text.height + 2 * titlePaddingY};
  }
  if (auto image = currentBackgroundImage()) {
    // Each side takes its own maximum. A 40 by 30 title over a 60 by 20 image gives 60 by 30,
    // which is the size of neither.
    fit.width = std::max(fit.width, image->size().width);
    fit.height = std::max(fit.height, image->size().height);
  }
  (void)size;
  return fit;
}

void UIButton::drawRect(CGRect rect) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  (void)rect;
  const CGRect b = bounds();
  // The image goes first so that the title lies over it.
  if (auto image = currentBackgroundImage()) image->drawInRect(b);
  if (auto title = titleToDraw()) {
    auto label = titleLabel();
    orvanta::text::draw(UIGraphicsGetCurrentContext(), *title,
                        {label->font(), currentTitleColor(), NSTextAlignment::center, 1}, b);
  }
}
