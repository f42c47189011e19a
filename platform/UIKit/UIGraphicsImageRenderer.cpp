/*
 * Runs a caller's drawing actions on a fresh cairo surface and wraps the resulting pixels in a
 * UIImage. The format supplies the scale and opacity; the context is scaled so the actions work in
 * points while the surface is measured in pixels. The same context is handed to the actions and
 * pushed as the thread's current one, so direct calls and UIKit drawing land in one bitmap. Where
 * no surface can be made, the result is an image without a bitmap.
 */
#include "UIKit/UIGraphicsImageRenderer.h"

#include <cmath>

#include "CoreGraphics/CGImageCairo.h"
#include "CoreGraphics/CairoLibrary.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"

namespace drawing = orvanta::drawing;

UIGraphicsImageRendererFormat::UIGraphicsImageRendererFormat()
    : scale_(UIScreen::mainScreenScaleOnAnyThread()) {}

std::shared_ptr<UIGraphicsImageRendererFormat> UIGraphicsImageRendererFormat::defaultFormat() {
  return std::make_shared<UIGraphicsImageRendererFormat>();
}

void UIGraphicsImageRendererFormat::setScale(CGFloat scale) {
  if (std::isfinite(scale) && scale > 0) scale_ = scale;
}

void UIGraphicsImageRendererContext::fillRect(CGRect rect) const {
  CGContextFillRect(context_, rect);
}

void UIGraphicsImageRendererContext::strokeRect(CGRect rect) const {
  CGContextStrokeRect(context_, rect);
}

void UIGraphicsImageRendererContext::clipToRect(CGRect rect) const {
  CGContextClipToRect(context_, rect);
}

std::shared_ptr<UIImage> UIGraphicsImageRendererContext::currentImage() const {
  return std::make_shared<UIImage>(CGImageCreateWithCairoSurface(context_->surface()),
                                   format_.scale());
}

UIGraphicsImageRenderer::UIGraphicsImageRenderer(
    CGSize size, std::shared_ptr<UIGraphicsImageRendererFormat> format)
    : size_(size),
      format_(format ? std::move(format) : UIGraphicsImageRendererFormat::defaultFormat()) {}

std::shared_ptr<UIImage> UIGraphicsImageRenderer::imageWithActions(
    const DrawingActions& actions) const {
  const CGFloat scale = format_->scale();
  auto empty = [scale] { return std::make_shared<UIImage>(nullptr, scale); };
  if (!std::isfinite(size_.width) || !std::isfinite(size_.height) || size_.width <= 0 ||
      size_.height <= 0)
    return empty();
  // Rounded up, less a hair so that 256 × 1 is 256 pixels and not 257 after rounding error.
  const double w = std::ceil(size_.width * scale - 1e-9);
  // At scale 3, 100.5 points are 301.5 pixels and become 302, so a partly covered last row is
  // kept.
  const double h = std::ceil(size_.height * scale - 1e-9);
  // Checked while still doubles, because converting an out-of-range double to int is undefined.
  if (w < 1 || h < 1 || w > CGImage::maxSide || h > CGImage::maxSide) return empty();
  // Without the vector library nothing can be drawn; the renderer's answer is an empty image.
  if (!drawing::cairoLibrary().getOrReport()) return empty();

  cairo_surface_t* surface = drawing::cairo().image_surface_create(
      format_->opaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, static_cast<int>(w),
      static_cast<int>(h));
  // Cairo reports a failed creation through the surface's status, not a null pointer, and the
  // error surface may still be destroyed.
  if (drawing::cairo().surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    drawing::cairo().surface_destroy(surface);
    return empty();
  }
  std::shared_ptr<::CGImage> bitmap;
  {
    ::CGContext context(surface);
    CGContextScaleCTM(&context, scale, scale);
    UIGraphicsImageRendererContext rendererContext(&context, *format_);
    UIGraphicsPushContext(&context);
    // Declared after the context, so it is destroyed first: the pop comes before the context goes
    // away, on an exception too.
    struct Pop {
      ~Pop() { UIGraphicsPopContext(); }
    } pop;
    try {
      if (actions) actions(rendererContext);
    } catch (...) {
      // The surface is a raw cairo reference with no destructor behind it, so this path must
      // release it by hand.
      drawing::cairo().surface_destroy(surface);
      throw;
    }
    bitmap = CGImageCreateWithCairoSurface(surface);
  }
  drawing::cairo().surface_destroy(surface);
  return std::make_shared<UIImage>(std::move(bitmap), scale);
}
