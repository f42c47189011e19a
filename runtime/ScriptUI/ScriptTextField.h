#pragma once
// The text field of an input node: its own delegate, holding the node's maximum length, so that
// typing past it changes nothing, as an app's delegate does on the platform.

#include <cstddef>
#include <memory>
#include <optional>

#include "UIKit/UITextField.h"

namespace orvanta {

class ScriptTextField : public UITextField, public UITextFieldDelegate {
 public:
  static std::shared_ptr<ScriptTextField> make(std::optional<std::size_t> maxLength);

  bool textFieldShouldChangeCharactersInRange(const std::shared_ptr<UITextField>& field,
                                              std::size_t location, std::size_t length,
                                              const std::string& replacement) override;

 private:
  std::optional<std::size_t> maxLength_;
};

}  // namespace orvanta
