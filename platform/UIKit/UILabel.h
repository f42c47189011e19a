#pragma once
// Read-only text. The text and the attributed text are two faces of one value: setting the text
// makes attributed text in the label's font and colour; setting attributed text makes its string
// the text. Setting the font or colour applies it over the whole attributed text.

#include <memory>
#include <string>

#include "UIKit/NSAttributedString.h"
#include "UIKit/NSTextAlignment.h"
#include "UIKit/UIView.h"

class UIColor;
class UIFont;

class UILabel : public UIView {
 public:
  explicit UILabel(CGRect frame = CGRectZero);

  const std::string& text() const;
  void setText(std::string text);
  // Null when the label has no text.
  std::shared_ptr<NSAttributedString> attributedText() const;
  void setAttributedText(std::shared_ptr<NSAttributedString> text);
  // The system font of 17 points unless set; null sets that back.
  std::shared_ptr<UIFont> font() const;
  void setFont(std::shared_ptr<UIFont> font);
  // Black unless set; null sets that back.
  std::shared_ptr<UIColor> textColor() const;
  void setTextColor(std::shared_ptr<UIColor> color);
  NSTextAlignment textAlignment() const;
  void setTextAlignment(NSTextAlignment alignment);
  // 1 by default; 0 for as many lines as the text needs. Negative values count as 0.
  int numberOfLines() const;
  void setNumberOfLines(int lines);

  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;

 private:
  void rebuild();
  void forgetMeasures();

  std::string text_;
  std::shared_ptr<NSAttributedString> attributed_;
  std::shared_ptr<UIFont> font_;
  std::shared_ptr<UIColor> textColor_;
  NSTextAlignment alignment_ = NSTextAlignment::natural;
  int numberOfLines_ = 1;
  // The last sizes measured, by the width asked for; a width of -1 is no entry.
  struct Measure {
    CGFloat width = -1;
    CGSize size;
  };
  mutable Measure measures_[2];
  mutable int nextMeasure_ = 0;
};
