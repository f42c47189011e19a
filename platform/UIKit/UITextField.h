#pragma once
// A single line of editable text. A tap makes it the first responder, which brings up the
// window's keyboard (UIKeyboard.h); typing arrives through insertText and deleteBackward, as
// from the platform's key input, at the caret. Each change asks the delegate first, then sends
// editing-changed; becoming and leaving the first responder send editing-did-begin and
// editing-did-end, and the return key editing-did-end-on-exit after the delegate's say.
//
// Drawn as the rounded-rectangle style: a white field with a light border, the text (a bullet a
// character when the entry is secure) or the placeholder in grey, and the caret while it edits.
// Offsets count characters (Unicode scalar values), not bytes.

#include <cstddef>
#include <memory>
#include <string>

#include "UIKit/UIControl.h"

class UIColor;
class UIFont;
class UITextField;

enum class UIKeyboardType { default_, numberPad, phonePad, emailAddress };
enum class UIReturnKeyType { default_, done, next, send };

// Every method is optional.
class UITextFieldDelegate {
 public:
  virtual ~UITextFieldDelegate() = default;
  // Whether the characters from `location`, `length` long, may be replaced with `replacement`.
  virtual bool textFieldShouldChangeCharactersInRange(const std::shared_ptr<UITextField>& field,
                                                      std::size_t location, std::size_t length,
                                                      const std::string& replacement) {
    (void)field, (void)location, (void)length, (void)replacement;
    return true;
  }
  // Whether the return key does its work (the field sends editing-did-end-on-exit either way).
  virtual bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) {
    (void)field;
    return true;
  }
};

class UITextField : public UIControl {
 public:
  explicit UITextField(CGRect frame = CGRectZero);

  const std::string& text() const { return text_; }
  // Puts the caret at the end; sends no event, as on the platform.
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  // The system font of 17 points unless set; null sets that back.
  std::shared_ptr<UIFont> font() const;
  void setFont(std::shared_ptr<UIFont> font);
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  UIKeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
  UIReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
  // Held weakly.
  std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<UITextFieldDelegate>& delegate) { delegate_ = delegate; }

  // The caret, in characters from the start; set values past the end go to the end.
  std::size_t caretOffset() const { return caret_; }
  void setCaretOffset(std::size_t offset);
  // In characters.
  std::size_t length() const;

  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // The person's tap also makes the field the first responder.
  bool userTap() override;

  // The key input: text typed at the caret, the delete key, the return key. Ignored (false)
  // when the field is not the first responder or the delegate refuses the change.
  bool hasText() const { return !text_.empty(); }
  bool insertText(const std::string& text);
  bool deleteBackward();
  bool userPressReturn();

  // The full width given; the height of a line of its font and the padding.
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;

 private:
  // Replaces characters [from, from + count) with `replacement` after the delegate's say.
  bool replace(std::size_t from, std::size_t count, const std::string& replacement);

  std::string text_;
  std::string placeholder_;
  std::shared_ptr<UIFont> font_;
  bool secure_ = false;
  UIKeyboardType keyboardType_ = UIKeyboardType::default_;
  UIReturnKeyType returnKeyType_ = UIReturnKeyType::default_;
  std::weak_ptr<UITextFieldDelegate> delegate_;
  std::size_t caret_ = 0;
};
