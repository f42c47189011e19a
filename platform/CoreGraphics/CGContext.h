#pragma once
// A drawing destination with the platform's graphics state: fill and stroke colours, line width,
// a global alpha, the interpolation used for images, the clip and the current transform, all
// saved and restored together. Coordinates are UIKit's: origin at the top left, y downwards.
// Contexts are made by UIKit's image renderers and screenshots, which draw through the vector
// library behind them; one context is used by one thread at a time.

#include <memory>
#include <vector>

#include "CoreGraphics/CGAffineTransform.h"
#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/CGPath.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

enum class CGInterpolationQuality { defaultQuality, none, low, medium, high };

struct CGColorComponents {
  CGFloat red = 0, green = 0, blue = 0, alpha = 1;
};

class CGContext {
 public:
  // Draws into the surface, which the context keeps alive while it lives.
  explicit CGContext(cairo_surface_t* surface);
  ~CGContext();
  CGContext(const CGContext&) = delete;
  CGContext& operator=(const CGContext&) = delete;

  struct State {
    CGColorComponents fill{0, 0, 0, 1};
    CGColorComponents stroke{0, 0, 0, 1};
    CGFloat lineWidth = 1;
    CGFloat alpha = 1;
    CGInterpolationQuality interpolation = CGInterpolationQuality::defaultQuality;
  };
  State& state() { return states_.back(); }
  const State& state() const { return states_.back(); }
  void save();
  // An unbalanced restore is ignored rather than corrupting the state below it.
  void restore();

  cairo_t* cairo() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::vector<State> states_{State{}};
};

using CGContextRef = CGContext*;

// Each of these ignores a null context, as the platform does.
void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextConcatCTM(CGContextRef c, CGAffineTransform transform);
CGAffineTransform CGContextGetCTM(CGContextRef c);
// Components are limited to 0...1 when drawn.
void CGContextSetRGBFillColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue,
                              CGFloat alpha);
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue,
                                CGFloat alpha);
void CGContextSetLineWidth(CGContextRef c, CGFloat width);
void CGContextSetAlpha(CGContextRef c, CGFloat alpha);
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality);
// Without antialiasing, shapes cover whole pixels by their centres, so pieces that meet at a
// fractional edge neither overlap nor leave a gap.
void CGContextSetShouldAntialias(CGContextRef c, bool shouldAntialias);
void CGContextFillRect(CGContextRef c, CGRect rect);
void CGContextStrokeRect(CGContextRef c, CGRect rect);
void CGContextClearRect(CGContextRef c, CGRect rect);
void CGContextClipToRect(CGContextRef c, CGRect rect);
// The path is filled (non-zero winding, or even-odd), stroked or made the clip at once, rather
// than being added to a current path first.
void CGContextFillPathWith(CGContextRef c, const CGPath& path, bool evenOdd = false);
void CGContextStrokePathWith(CGContextRef c, const CGPath& path);
void CGContextClipToPath(CGContextRef c, const CGPath& path, bool evenOdd = false);
// Draws the part `source` of the image (in pixels; CGRectNull for all of it) stretched over
// `rect`, upright in these top-left coordinates, with the context's interpolation and alpha.
// Edge pixels are extended rather than faded, so pieces drawn side by side leave no seams.
void CGContextDrawImageInRect(CGContextRef c, const std::shared_ptr<CGImage>& image, CGRect rect,
                              CGRect source = CGRectNull);
