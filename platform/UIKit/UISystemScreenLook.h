#pragma once
// How the system's own screens look in screenshots: the system draws them on the device, so here
// each is a plain light sheet with its heading, enough to see which screen was up.

#include <string>

class UIView;

namespace orvanta::uikit {

void dressSystemScreen(UIView& view, const std::string& heading);

}  // namespace orvanta::uikit
