#pragma once
// What the person's fingers do to views, and the camera that captures the screen. Main thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "CoreGraphics/CGGeometry.h"

class UIView;
class UIViewController;

namespace orvanta {

// A tap in the middle of the view: the control it belongs to (itself or the nearest control
// above it) hears touch-up-inside. A tap on anything else lands and does nothing.
void tapView(const std::shared_ptr<UIView>& view);

enum class ScrollOutcome { handled, notAScrollView };
// A one-finger drag on the front-most scroll view among `candidates` (views with the same label,
// front-most first). A scroll view that cannot scroll stays where it is, as on the device.
ScrollOutcome panView(const std::vector<std::shared_ptr<UIView>>& candidates, CGPoint translation);
// A two-finger pinch around `location` in the scroll view's coordinates, or its middle.
ScrollOutcome pinchView(const std::vector<std::shared_ptr<UIView>>& candidates, CGFloat scale,
                        std::optional<CGPoint> location);
// Swipes the presented screen down; false when it is not a sheet a swipe dismisses now.
bool swipeDownSheet(UIViewController& screen);

// Draws the whole screen into a PNG file. Throws std::runtime_error with a one-line message.
void writeScreenshot(const std::filesystem::path& file);

}  // namespace orvanta
