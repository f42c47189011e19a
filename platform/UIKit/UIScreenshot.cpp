/*
 * Draws the key window into a cairo bitmap and hands it on as PNG bytes, a file or an in-memory
 * image. The constructor does all the drawing, so a finished ScreenCapture already holds its
 * picture and the other methods just read the surface it owns. Both free functions make a capture
 * for a single call. They start on the main thread, since layout and drawing walk the live view
 * tree.
 */
#include "UIKit/UIScreenshot.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "CoreGraphics/CGImageCairo.h"
#include "CoreGraphics/CairoLibrary.h"
#include "Dispatch/Dispatch.h"
#include "Foundation/AtomicFileWrite.h"
#include "UIKit/ImageCodecs.h"
#include "UIKit/ScreenPNGWriter.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScreenshotCapture.h"
#include "UIKit/UIViewDrawing.h"
#include "UIKit/UIWindow.h"

namespace orvanta::uikit {

namespace {

// Screens are mostly flat colour, where the fastest deflate level costs little in size.
constexpr int screenshotCompressionLevel = 1;

}  // namespace

ScreenCapture::ScreenCapture() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  try {
    // Asking for the library first turns a missing cairo into the std::runtime_error callers
    // expect, before any view is laid out.
    drawing::cairo();
  } catch (const LibraryUnavailable& error) {
    throw std::runtime_error(std::string("screenshot: ") + error.what());
  }
  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window) throw std::runtime_error("screenshot: there is no key window to draw");
  // What is waiting for layout is what the next screen update would show.
  window->layoutIfNeeded();
  const auto& screen = UIScreen::mainScreen();
  const CGRect bounds = screen->bounds();
  const CGFloat scale = screen->scale();
  // Points become pixels: 390 at scale 3 gives 1170. Taking off 1e-9 keeps a rounding error such
  // as 1170.0000000001 from becoming 1171.
  const int w = static_cast<int>(std::ceil(bounds.size.width * scale - 1e-9));
  const int h = static_cast<int>(std::ceil(bounds.size.height * scale - 1e-9));
  surface_ =
      drawing::cairo().image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1));
  if (drawing::cairo().surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    // The destructor does not run when a constructor throws, so the surface has to be released
    // here and in the catch below.
    drawing::cairo().surface_destroy(surface_);
    throw std::runtime_error("screenshot: cannot make a " + std::to_string(w) + " x " +
                             std::to_string(h) + " bitmap");
  }
  // A new surface is black, the colour of a screen where nothing is drawn.
  try {
    ::CGContext context(surface_);
    CGContextScaleCTM(&context, scale, scale);
    drawViewTree(*window, &context);
  } catch (...) {
    drawing::cairo().surface_destroy(surface_);
    throw;
  }
  // Cairo needs pending drawing flushed before the pixels are read directly, as encodePNG does.
  drawing::cairo().surface_flush(surface_);
}

ScreenCapture::~ScreenCapture() {
  drawing::cairo().surface_destroy(surface_);
}

int ScreenCapture::width() const {
  return drawing::cairo().image_surface_get_width(surface_);
}

int ScreenCapture::height() const {
  return drawing::cairo().image_surface_get_height(surface_);
}

std::vector<uint8_t> ScreenCapture::encodePNG() const {
  // The pixels are borrowed from the surface, and the stride goes with them because a row may be
  // padded.
  const codecs::NativePixels pixels{drawing::cairo().image_surface_get_data(surface_), width(),
                                    height(), drawing::cairo().image_surface_get_stride(surface_),
                                    true};
  auto png = codecs::encodeOpaquePNGInStrips(pixels, screenshotCompressionLevel);
  if (!png) throw std::runtime_error("screenshot: the PNG encoder failed");
  return std::move(*png);
}

std::shared_ptr<CGImage> ScreenCapture::image() const {
  return CGImageCreateWithCairoSurface(surface_);
}

}  // namespace orvanta::uikit

void UIScreenshotWritePNG(const std::filesystem::path& file) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // The temporary capture ends with this statement, so the bitmap is not held while the file is
  // written.
  const auto png = orvanta::uikit::ScreenCapture().encodePNG();
  const std::error_code error = orvanta::writeFileAtomically(
      file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
      {.newFileMode = 0666});
  if (error)
    throw std::runtime_error("screenshot: cannot write " + file.string() + ": " + error.message());
}

std::shared_ptr<UIImage> UIScreenshotImage() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  orvanta::uikit::ScreenCapture capture;
  // Passing the scale makes 1170 pixels at 3 count as 390 points.
  return UIImage::imageWithCGImage(capture.image(), UIScreen::mainScreen()->scale());
}
