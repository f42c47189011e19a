/*
 * Edits one line of UTF-8 text whose positions are counted in characters, turning them into byte
 * offsets only where the string is cut. Typing and deleting both go through replace, which works
 * only for the first responder: it asks the delegate, changes the text, moves the caret and then
 * sends the editing event. The responder methods wrap those of the base class and add the begin
 * and end events.
 */
#include "UIKit/UITextField.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "UIKit/CALayer.h"
#include "UIKit/NSAttributedString.h"
#include "UIKit/TextLayout.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"

namespace {

constexpr CGFloat kPaddingX = 8;
constexpr CGFloat kPaddingY = 7;
constexpr CGFloat kCornerRadius = 5;
const char* const kBullet = "\u2022";

// UTF-8 gives each byte after a character's first the top bits 10. In é, bytes C3 A9, C3 & C0 is
// C0, a start, while A9 & C0 is 80, a continuation.
bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

std::size_t characterCount(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

// The byte where character `offset` begins; the end for offsets past it.
std::size_t byteOffset(const std::string& text, std::size_t offset) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isContinuation(static_cast<unsigned char>(text[i]))) continue;
    // Compared before it goes up, the count is the number of characters in front of byte i. In
    // "éa", offset 1 skips the second byte of é and returns 2.
    if (characters++ == offset) return i;
  }
  return text.size();
}

}  // namespace

UITextField::UITextField(CGRect frame) : UIControl(frame) {
  setBackgroundColor(UIColor::whiteColor());
  layer()->setCornerRadius(kCornerRadius);
  layer()->setBorderWidth(1);
  layer()->setBorderColor(UIColor::colorWithWhite(0.8, 1));
}

void UITextField::setText(std::string text) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  text_ = std::move(text);
  caret_ = length();
}

void UITextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
}

std::shared_ptr<UIFont> UITextField::font() const {
  return font_ ? font_ : UIFont::systemFontOfSize(UIFont::systemFontSize());
}

void UITextField::setFont(std::shared_ptr<UIFont> font) {
  font_ = std::move(font);
}

void UITextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
}

void UITextField::setCaretOffset(std::size_t offset) {
  caret_ = std::min(offset, length());
}

std::size_t UITextField::length() const {
  return characterCount(text_);
}

bool UITextField::canBecomeFirstResponder() const {
  return isEnabled();
}

bool UITextField::becomeFirstResponder() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Leaving here keeps editing-did-begin from being sent again to a field that is already editing.
  if (isFirstResponder()) return true;
  if (!UIControl::becomeFirstResponder()) return false;
  sendActionsForControlEvents(UIControlEventEditingDidBegin);
  return true;
}

bool UITextField::resignFirstResponder() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // Read before the base call, which clears the responder; asked afterwards it would be false and
  // editing-did-end would not go out.
  const bool was = isFirstResponder();
  if (!UIControl::resignFirstResponder()) return false;
  if (was) sendActionsForControlEvents(UIControlEventEditingDidEnd);
  return true;
}

bool UITextField::userTap() {
  if (!UIControl::userTap()) return false;
  becomeFirstResponder();
  return true;
}

bool UITextField::replace(std::size_t from, std::size_t count, const std::string& replacement) {
  if (!isFirstResponder()) return false;
  auto self = sharedAs<UITextField>();  // the delegate and the actions may drop the field
  if (auto d = delegate_.lock();
      d && !d->textFieldShouldChangeCharactersInRange(self, from, count, replacement))
    return false;
  // A character may take several bytes. Deleting at the end of "né" gives from 1 and count 1, so
  // bytes 1 to 3, both of é, go; an insertion has count 0, so begin equals end and nothing is
  // removed.
  const std::size_t begin = byteOffset(text_, from);
  const std::size_t end = byteOffset(text_, from + count);
  text_.replace(begin, end - begin, replacement);
  caret_ = from + characterCount(replacement);
  setNeedsLayout();
  // Sent last, so that handlers see the new text and caret.
  sendActionsForControlEvents(UIControlEventEditingChanged);
  return true;
}

bool UITextField::insertText(const std::string& text) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return replace(caret_, 0, text);
}

bool UITextField::deleteBackward() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // caret_ is unsigned: at 0 the subtraction below would wrap round to a huge offset.
  if (caret_ == 0) return false;
  return replace(caret_ - 1, 1, "");
}

bool UITextField::userPressReturn() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!isFirstResponder()) return false;
  auto self = sharedAs<UITextField>();
  if (auto d = delegate_.lock()) d->textFieldShouldReturn(self);
  sendActionsForControlEvents(UIControlEventEditingDidEndOnExit |
                              UIControlEventPrimaryActionTriggered);
  return true;
}

CGSize UITextField::sizeThatFits(CGSize size) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // A fixed sample, not the text, so an empty field is as high as a filled one. A line of 20
  // points gives 20 + 2 * 7 = 34.
  const NSAttributedString sample("Ag");
  const CGSize line = orvanta::text::measure(sample, {font(), nullptr}, 0);
  return {size.width, line.height + 2 * kPaddingY};
}

void UITextField::drawRect(CGRect rect) {
  (void)rect;
  CGContextRef c = UIGraphicsGetCurrentContext();
  if (!c) return;
  const CGRect area = bounds();
  const CGRect inner =
      CGRectMake(area.origin.x + kPaddingX, area.origin.y,
                 std::max<CGFloat>(0, area.size.width - 2 * kPaddingX), area.size.height);
  // One bullet per character keeps caret_ valid in the shown string, but its byte offset must be
  // found there and not in text_, as a bullet takes three bytes.
  std::string shown;
  if (secure_)
    for (std::size_t i = 0, n = length(); i < n; ++i) shown += kBullet;
  else
    shown = text_;
  const orvanta::text::Style style{font(), nullptr, NSTextAlignment::left, 1};
  if (shown.empty() && !placeholder_.empty()) {
    orvanta::text::Style grey = style;
    grey.color = UIColor::colorWithWhite(0.7, 1);
    orvanta::text::draw(c, NSAttributedString(placeholder_), grey, inner);
  } else if (!shown.empty()) {
    orvanta::text::draw(c, NSAttributedString(shown), style, inner);
  }
  if (!isFirstResponder()) return;
  // The caret: where the text before it ends.
  const std::string before = shown.substr(0, byteOffset(shown, caret_));
  const CGFloat x =
      before.empty() ? 0 : orvanta::text::measure(NSAttributedString(before), style, 0).width;
  const CGFloat lineHeight = std::max<CGFloat>(0, area.size.height - 2 * kPaddingY);
  auto tint = tintColor();
  CGContextSetRGBFillColor(c, tint->red(), tint->green(), tint->blue(), 1);
  // Text wider than the field leaves the caret at the inner right edge: in a field 100 wide, 84 of
  // it inside the padding, text 120 wide puts it at 8 + 84 = 92.
  CGContextFillRect(c, CGRectMake(inner.origin.x + std::min(x, inner.size.width),
                                  area.origin.y + kPaddingY, 2, lineHeight));
}
