#pragma once
// A picture of the device screen: the key window with everything presented in it, front-most on
// top, at the screen's scale (1170 × 2532 pixels for 390 × 844 points at 3). The screen is black
// where no view draws. Views are drawn only here and in image renderers, never otherwise.

#include <filesystem>
#include <memory>

class UIImage;

// Writes the screenshot as a PNG file, whole or not at all. Throws std::runtime_error with a
// one-line message when there is no key window or the file cannot be written. Main thread.
void UIScreenshotWritePNG(const std::filesystem::path& file);

// The same picture as an image, for checks in memory. Throws as above.
std::shared_ptr<UIImage> UIScreenshotImage();
