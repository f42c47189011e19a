#pragma once
// One node of the tree that host.ui hands over, read and checked: its keys, and typed values
// with the reasons a value is refused. Every refusal is a ScriptViewTreeError whose message names
// the node by its path in the tree ("tree.children[2]") and the key, never the value.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ScriptInterface/ScriptValue.h"
#include "UIKit/UIEdgeInsets.h"

class UIColor;

namespace orvanta {

// A tree, or a request, that cannot be carried out. `code()` is the script's error code.
class ScriptViewTreeError : public std::runtime_error {
 public:
  explicit ScriptViewTreeError(const std::string& message, std::string code = "ERR_UI_INVALID_TREE")
      : std::runtime_error(message), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

class ScriptTreeNode {
 public:
  // Beyond any screen, and far below what would overflow the geometry.
  static constexpr double kMaximumLength = 10000;

  // `what` begins each message: "host.ui.render".
  ScriptTreeNode(const ScriptValue& value, std::string path, std::string what);

  const std::string& type() const { return type_; }
  const std::string& path() const { return path_; }

  [[noreturn]] void fail(const std::string& reason) const;

  // Refuses keys other than these, the common ones (type, label, id, width, height, flex,
  // margin) and the handler keys the script turned into ids.
  void allowOnly(std::initializer_list<const char*> keys) const;
  // Null when absent or null.
  const ScriptValue* find(const char* key) const;

  std::optional<std::string> string(const char* key) const;
  std::optional<bool> boolean(const char* key) const;
  // A finite number in [minimum, maximum].
  std::optional<double> number(const char* key, double minimum, double maximum) const;
  // A length: a finite number from 0 to kMaximumLength.
  std::optional<double> length(const char* key) const;
  // "#RRGGBB".
  std::shared_ptr<UIColor> color(const char* key) const;
  // One of the names, by its index.
  std::optional<std::size_t> oneOf(const char* key, std::initializer_list<const char*> names) const;
  // A number, [vertical, horizontal] or [top, right, bottom, left], each a length.
  std::optional<UIEdgeInsets> insets(const char* key) const;
  // The id of the script's handler under the key.
  std::optional<std::int64_t> handler(const char* key) const;

 private:
  const ScriptDictionary* dictionary_ = nullptr;
  std::string path_;
  std::string what_;
  std::string type_;
};

}  // namespace orvanta
