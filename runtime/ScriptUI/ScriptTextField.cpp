/*
 * Refuses an edit that would take the field past its maximum length, counted in characters, not
 * bytes.
 */
#include "ScriptUI/ScriptTextField.h"

#include <algorithm>

namespace orvanta {

std::shared_ptr<ScriptTextField> ScriptTextField::make(std::optional<std::size_t> maxLength) {
  auto field = std::make_shared<ScriptTextField>();
  field->maxLength_ = maxLength;
  field->setDelegate(field);  // held weakly: no cycle
  return field;
}

bool ScriptTextField::textFieldShouldChangeCharactersInRange(
    const std::shared_ptr<UITextField>& field, std::size_t location, std::size_t length,
    const std::string& replacement) {
  (void)location;
  if (!maxLength_) return true;
  // UTF-8 continuation bytes are left out, so "é", two bytes long, counts once.
  const std::size_t added = static_cast<std::size_t>(std::count_if(
      replacement.begin(), replacement.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  const std::size_t now = field->length();
  // The min keeps the unsigned subtraction from wrapping. With a maximum of 5, replacing 2 of 5
  // characters by 3 gives 6 and is refused.
  return now - std::min(length, now) + added <= *maxLength_;
}

}  // namespace orvanta
