#pragma once
// The views of the script's screen, made from the tree that host.ui hands over:
//
//   {type: "stack", children, direction, align, justify, spacing, padding, background,
//    cornerRadius, borderWidth, borderColor}                     a UIStackView
//   {type: "scroll", children, padding, spacing}                 a vertical list that scrolls
//   {type: "text", text, size, weight, color}                    weight
//   regular|medium|semibold|bold {type: "image", uri, width, height, cornerRadius, maxZoom,
//   resizeMode, background}
//                                                                uri data:, file: or http(s):
//   {type: "button", title, onPress, disabled, style}            style plain|filled
//   {type: "input", value, placeholder, secure, keyboard, returnKey, maxLength, onChangeText,
//    onSubmit}                                                   a text field
//
// Every node may have `label` (its accessibility label), `id` (its accessibility identifier),
// `width`, `height`, `flex` (its share of the room left on its stack's main axis) and `margin`.
// Children that are null or a boolean are skipped. Lengths are in points, colours "#RRGGBB".
// Everything is checked, and every image decoded, while the views are made off screen, so a tree
// that is not valid changes nothing. Main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ScriptInterface/ScriptValue.h"
#include "ScriptUI/ScriptRemoteImages.h"
#include "ScriptUI/ScriptTreeNode.h"

class UIView;
class UITextField;

namespace orvanta {

// Runs one of the script's handlers by the id it gave it; a text field's handlers get its text.
using ScriptHandlerSink =
    std::function<void(std::int64_t handler, std::optional<std::string> text)>;

struct ScriptViews {
  std::shared_ptr<UIView> root;
  // The text fields that have an id, by it: a field that had the focus keeps it across renders.
  std::map<std::string, std::shared_ptr<UITextField>> fields;
  // The network pictures to fetch once the views are on screen.
  std::vector<ScriptRemoteImage> remoteImages;
};

// At most this many nodes, nested at most this deep, counted on what is read here.
inline constexpr std::size_t kMaxScriptNodes = 10000;
inline constexpr int kMaxScriptDepth = 30;

// `what` begins error messages ("host.ui.render"); `container` is the only folder file: URLs
// may name images in. Throws ScriptViewTreeError.
ScriptViews makeScriptViews(const ScriptValue& tree, const ScriptHandlerSink& handlers,
                            const std::filesystem::path& container, const std::string& what);

}  // namespace orvanta
