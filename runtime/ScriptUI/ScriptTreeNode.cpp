/*
 * Reads one node of a script's tree as typed, checked values. The getters go through find, which
 * treats null like a missing key, so an absent value comes back empty while a wrong one throws
 * through fail. The node keeps only a pointer to the dictionary, so the script value has to
 * outlive it.
 */
#include "ScriptUI/ScriptTreeNode.h"

#include <cmath>

#include "UIKit/UIColor.h"

namespace orvanta {

namespace {

constexpr const char* kCommonKeys[] = {"type", "label", "id", "width", "height", "flex", "margin"};

// to_string writes six decimals, so 10000 starts as "10000.000000", loses its trailing zeros and
// then the point. The point is what stops the zeros of 10000 itself from being stripped.
std::string format(double n) {
  std::string text = std::to_string(n);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// Takes both number types a script value can hold; a boolean or a string such as "12" gives
// nothing.
std::optional<double> numeric(const ScriptValue& value) {
  if (value.is<std::int64_t>()) return static_cast<double>(value.as<std::int64_t>());
  if (value.is<double>()) return value.as<double>();
  return std::nullopt;
}

}  // namespace

ScriptTreeNode::ScriptTreeNode(const ScriptValue& value, std::string path, std::string what)
    : path_(std::move(path)), what_(std::move(what)) {
  // fail needs the path and prefix set above, and string needs the dictionary, so this order
  // matters.
  if (!value.is<ScriptDictionary>()) fail("is not a node object");
  dictionary_ = &value.as<ScriptDictionary>();
  const auto type = string("type");
  if (!type) fail("needs a type");
  type_ = *type;
}

// Gives messages such as "host.ui.render: tree.children[2] needs a type".
void ScriptTreeNode::fail(const std::string& reason) const {
  throw ScriptViewTreeError(what_ + ": " + path_ + " " + reason);
}

// Walks the dictionary itself and not through find, so an unknown key is refused even when its
// value is null.
void ScriptTreeNode::allowOnly(std::initializer_list<const char*> keys) const {
  for (const auto& [key, value] : *dictionary_) {
    bool known = false;
    for (const char* k : kCommonKeys) known = known || key == k;
    for (const char* k : keys) known = known || key == k;
    if (!known) fail("has \"" + key + "\", which a " + type_ + " node does not take");
  }
}

const ScriptValue* ScriptTreeNode::find(const char* key) const {
  const auto it = dictionary_->find(key);
  return it == dictionary_->end() || it->second.isNull() ? nullptr : &it->second;
}

std::optional<std::string> ScriptTreeNode::string(const char* key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is<std::string>()) fail(std::string(key) + " must be a string");
  return value->as<std::string>();
}

std::optional<bool> ScriptTreeNode::boolean(const char* key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is<bool>()) fail(std::string(key) + " must be true or false");
  return value->as<bool>();
}

std::optional<double> ScriptTreeNode::number(const char* key, double minimum,
                                             double maximum) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  const auto n = numeric(*value);
  if (!n) fail(std::string(key) + " must be a number");
  // NaN compares false with both bounds, so it is caught only by the isfinite test.
  if (!std::isfinite(*n) || *n < minimum || *n > maximum)
    fail(std::string(key) + " must be a number from " + format(minimum) + " to " + format(maximum));
  return n;
}

std::optional<double> ScriptTreeNode::length(const char* key) const {
  return number(key, 0, kMaximumLength);
}

std::shared_ptr<UIColor> ScriptTreeNode::color(const char* key) const {
  const auto text = string(key);
  if (!text) return nullptr;
  unsigned rgb = 0;
  bool ok = text->size() == 7 && (*text)[0] == '#';
  // Stops at the first character that is no hex digit; the value gathered by then is meaningless,
  // but fail throws before it is used. "#FF8000" gives 255, 128 and 0, so red is 1, green about
  // 0.5 and blue 0.
  for (std::size_t i = 1; ok && i < 7; ++i) {
    const char c = (*text)[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    ok = digit >= 0;
    rgb = rgb * 16 + static_cast<unsigned>(digit);
  }
  if (!ok) fail(std::string(key) + " must be a colour \"#RRGGBB\"");
  return UIColor::colorWithRed(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                               (rgb & 0xff) / 255.0, 1);
}

std::optional<std::size_t> ScriptTreeNode::oneOf(const char* key,
                                                 std::initializer_list<const char*> names) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  std::string list;
  std::size_t index = 0;
  for (const char* name : names) {
    if (value->is<std::string>() && value->as<std::string>() == name) return index;
    ++index;
    // The index has already moved on, so it equals the count only at the last name: "a", "b" or
    // "c".
    if (!list.empty()) list += index == names.size() ? " or " : ", ";
    list.append(1, '"').append(name).append(1, '"');
  }
  // Reached by a value that is not a string as well as by an unknown name.
  fail(std::string(key) + " must be " + list);
}

std::optional<UIEdgeInsets> ScriptTreeNode::insets(const char* key) const {
  const auto* value = find(key);
  if (!value) return std::nullopt;
  const std::string shape =
      std::string(key) + " must be a number, [vertical, horizontal] or [top, right, bottom, left]";
  auto side = [&](const ScriptValue& v) {
    const auto n = numeric(v);
    if (!n) fail(shape);
    if (!std::isfinite(*n) || *n < 0 || *n > kMaximumLength)
      fail(std::string(key) + " must be made of numbers from 0 to " + format(kMaximumLength));
    return *n;
  };
  if (!value->is<ScriptArray>()) {
    const double all = side(*value);
    return UIEdgeInsets{all, all, all, all};
  }
  const auto& list = value->as<ScriptArray>();
  if (list.size() == 2) {
    // [8, 16] puts 8 at the top and bottom and 16 at the left and right.
    const double v = side(list[0]), h = side(list[1]);
    return UIEdgeInsets{v, h, v, h};
  }
  // The script lists its sides clockwise, while the struct wants top, left, bottom, right, so [1,
  // 2, 3, 4] becomes {1, 4, 3, 2}.
  if (list.size() == 4)
    return UIEdgeInsets{side(list[0]), side(list[3]), side(list[2]), side(list[1])};
  fail(shape);
}

std::optional<std::int64_t> ScriptTreeNode::handler(const char* key) const {
  if (!find(key)) return std::nullopt;
  // The script put its handler's id here; numbers arrive as doubles.
  const auto id = number(key, 1, 9007199254740991.0);
  // The upper bound is 2^53 - 1, up to which a double holds every whole number exactly, so the
  // cast loses nothing. An id of 2.5 is refused here.
  if (!id || std::floor(*id) != *id) fail(std::string(key) + " must be a function");
  return static_cast<std::int64_t>(*id);
}

}  // namespace orvanta
