#pragma once
// The picture an image node shows, from its uri: a data:image/png;base64 or data:image/jpeg;base64
// URL, or a file: URL inside the app's data container. Main thread; the files are small, bounded,
// and read without waiting on anything but the disk.

#include <filesystem>
#include <memory>

class UIImage;

namespace orvanta {

class ScriptTreeNode;

// Throws ScriptViewTreeError naming the node's uri.
std::shared_ptr<UIImage> loadScriptImage(const ScriptTreeNode& node,
                                         const std::filesystem::path& container);

}  // namespace orvanta
