#pragma once
// The script's own screen as a small tree of views, from what host.ui.render hands over:
//
//   {type: "stack", children, padding, spacing, background}   children stacked from the top
//   {type: "text", text, size, weight, color}                  weight regular|medium|semibold|bold
//   {type: "image", uri, width, height, cornerRadius, maxZoom} data: (PNG, JPEG) or file: URLs;
//                                                              maxZoom > 1: pinch and drag it
//   {type: "button", title, onPress}                           onPress: the script's handler id
//
// each with an optional accessibility `label`; lengths in points, colours "#RRGGBB". Everything is
// checked and every image decoded while the views are made, off screen, so a tree that is not
// valid changes nothing. Main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include "ScriptInterface/ScriptValue.h"

class UIView;

namespace orvanta {

// Runs a button's handler: the id the script gave its onPress.
using ScriptPressSink = std::function<void(std::int64_t handler)>;

// A tree that cannot be shown. The message is one line naming the node by its path in the tree
// ("tree.children[2].color") and what is wrong; it never repeats a value.
class ScriptViewTreeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes the views. `container` is the only folder file: URLs may name images in. Throws
// ScriptViewTreeError.
std::shared_ptr<UIView> makeScriptViews(const ScriptValue& tree, const ScriptPressSink& press,
                                        const std::filesystem::path& container);

}  // namespace orvanta
