/*
 * Keeps a label's text both as a plain string and as an attributed string, and measures and draws
 * from the attributed one. Setting the text, font or colour rebuilds the attributed string from
 * the label's own values; setting attributed text copies its string and starting style back to the
 * label. Measured sizes are remembered by width until the text, font, colour or line count
 * changes. The accessors, measuring and drawing all assert the main thread.
 */
#include "UIKit/UILabel.h"

#include "Dispatch/Dispatch.h"
#include "UIKit/TextLayout.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"

UILabel::UILabel(CGRect frame)
    : UIView(frame),
      font_(UIFont::systemFontOfSize(UIFont::systemFontSize())),
      textColor_(UIColor::blackColor()) {
  setUserInteractionEnabled(false);
}

const std::string& UILabel::text() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return text_;
}

void UILabel::setText(std::string text) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  text_ = std::move(text);
  rebuild();
}

// Styles the whole text with one font and colour, so setting either after setAttributedText
// replaces any mixed styles. Empty text leaves no attributed string, which measures as zero and
// draws nothing.
void UILabel::rebuild() {
  forgetMeasures();
  if (text_.empty()) {
    attributed_.reset();
    return;
  }
  attributed_ = NSAttributedString::initWithString(
      text_, {{NSFontAttributeName, font_}, {NSForegroundColorAttributeName, textColor_}});
  text_ = attributed_->string();  // with any bad bytes replaced
}

std::shared_ptr<NSAttributedString> UILabel::attributedText() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return attributed_;
}

void UILabel::setAttributedText(std::shared_ptr<NSAttributedString> text) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!text || text->length() == 0) {
    forgetMeasures();
    text_.clear();
    attributed_.reset();
    return;
  }
  forgetMeasures();
  attributed_ = std::move(text);
  text_ = attributed_->string();
  // As on the platform, the label's own font and colour become those the text starts with.
  if (auto f = attributed_->fontAtIndex(0)) font_ = f;
  // Where the text names no font or colour at its start, the label keeps its old one. A later
  // setText uses these for the whole text.
  if (auto c = attributed_->foregroundColorAtIndex(0)) textColor_ = c;
}

std::shared_ptr<UIFont> UILabel::font() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return font_;
}

void UILabel::setFont(std::shared_ptr<UIFont> font) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  font_ = font ? std::move(font) : UIFont::systemFontOfSize(UIFont::systemFontSize());
  rebuild();
}

std::shared_ptr<UIColor> UILabel::textColor() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return textColor_;
}

void UILabel::setTextColor(std::shared_ptr<UIColor> color) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  textColor_ = color ? std::move(color) : UIColor::blackColor();
  rebuild();
}

NSTextAlignment UILabel::textAlignment() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return alignment_;
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  alignment_ = alignment;
}

int UILabel::numberOfLines() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return numberOfLines_;
}

void UILabel::setNumberOfLines(int lines) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // A negative count is stored as 0. The count goes into measuring, so remembered sizes no longer
  // hold.
  numberOfLines_ = lines < 0 ? 0 : lines;
  forgetMeasures();
}

void UILabel::forgetMeasures() {
  // A width of -1 marks a slot as empty; its old size stays until it is overwritten.
  for (auto& m : measures_) m.width = -1;
}

CGSize UILabel::sizeThatFits(CGSize size) const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (!attributed_) return CGSizeZero;
  // Stack layout asks the same question more than once a pass.
  for (const auto& m : measures_)
    if (m.width == size.width) return m.size;
  const CGSize fit = orvanta::text::measure(
      *attributed_, {font_, textColor_, alignment_, numberOfLines_}, size.width);
  // Two slots are filled in turn: after widths 100 and 200, asking for 300 replaces 100. The
  // height asked for plays no part in the result.
  measures_[nextMeasure_] = {size.width, fit};
  nextMeasure_ = (nextMeasure_ + 1) % 2;
  return fit;
}

void UILabel::drawRect(CGRect rect) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  (void)rect;
  if (!attributed_) return;
  // Passes the same font, colour, alignment and line count as sizeThatFits, so the text is laid
  // out as it was measured.
  orvanta::text::draw(UIGraphicsGetCurrentContext(), *attributed_,
                      {font_, textColor_, alignment_, numberOfLines_}, bounds());
}
