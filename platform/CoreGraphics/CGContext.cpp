/*
 * Implements CoreGraphics-style drawing calls on top of a cairo context. Cairo holds the
 * transform, clip and antialiasing, while colours, line width, alpha and interpolation sit in a
 * state stack of the context's own and are read only when something is drawn. Saving and restoring
 * therefore has to move both stacks together. Calls on a null context do nothing, apart from the
 * transform query, which answers the identity. Unusable numbers are mostly dropped before they
 * reach cairo.
 */
#include "CoreGraphics/CGContext.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGImageCairo.h"
#include "CoreGraphics/CairoLibrary.h"

namespace drawing = orvanta::drawing;

namespace {

// Non-finite input becomes 0, even positive infinity, so a colour with a broken alpha draws
// nothing.
CGFloat unit(CGFloat v) {
  return std::isfinite(v) ? std::clamp<CGFloat>(v, 0, 1) : 0;
}

// The colour's alpha and the context's alpha multiply: 0.5 and 0.5 draw at 0.25. Because this runs
// at drawing time, a later change of the context alpha also affects a colour set earlier.
void setSource(CGContext& c, const CGColorComponents& color) {
  drawing::cairo().set_source_rgba(c.cairo(), unit(color.red), unit(color.green), unit(color.blue),
                                   unit(color.alpha) * unit(c.state().alpha));
}

bool finiteRect(CGRect r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height);
}

// Cairo keeps one current path per context, so it is emptied first; otherwise leftovers would be
// drawn along with the new elements. Points pass through the transform in force as they are added.
void replay(cairo_t* cr, const CGPath& path) {
  drawing::cairo().new_path(cr);
  for (const auto& e : path.elements()) {
    switch (e.type) {
      case CGPathElementType::moveToPoint:
        drawing::cairo().move_to(cr, e.points[0].x, e.points[0].y);
        break;
      case CGPathElementType::addLineToPoint:
        drawing::cairo().line_to(cr, e.points[0].x, e.points[0].y);
        break;
      case CGPathElementType::addCurveToPoint:
        drawing::cairo().curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y,
                                  e.points[2].x, e.points[2].y);
        break;
      case CGPathElementType::closeSubpath:
        drawing::cairo().close_path(cr);
        break;
    }
  }
}

cairo_filter_t filterFor(CGInterpolationQuality quality) {
  switch (quality) {
    case CGInterpolationQuality::none:
      return CAIRO_FILTER_NEAREST;
    case CGInterpolationQuality::low:
      return CAIRO_FILTER_FAST;
    case CGInterpolationQuality::high:
      return CAIRO_FILTER_BEST;
    case CGInterpolationQuality::defaultQuality:
    case CGInterpolationQuality::medium:
      break;
  }
  // Default and medium quality share this filter, as would a value outside the enumeration.
  return CAIRO_FILTER_GOOD;
}

}  // namespace

// Takes a surface reference of its own, so the caller keeps and must still release the one it
// holds. The destructor gives back both this reference and the cairo context.
CGContext::CGContext(cairo_surface_t* surface)
    : surface_(drawing::cairo().surface_reference(surface)),
      cr_(drawing::cairo().create(surface)) {}

CGContext::~CGContext() {
  drawing::cairo().destroy(cr_);
  drawing::cairo().surface_destroy(surface_);
}

void CGContext::save() {
  drawing::cairo().save(cr_);
  states_.push_back(states_.back());
}

void CGContext::restore() {
  // The bottom state is never popped, so states_.back() stays valid. An unmatched restore is
  // ignored here because cairo would answer it by putting the context into a lasting error state.
  if (states_.size() < 2) return;
  drawing::cairo().restore(cr_);
  states_.pop_back();
}

void CGContextSaveGState(CGContextRef c) {
  if (c) c->save();
}

void CGContextRestoreGState(CGContextRef c) {
  if (c) c->restore();
}

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
  if (c && std::isfinite(tx) && std::isfinite(ty)) drawing::cairo().translate(c->cairo(), tx, ty);
}

void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
  // A zero or non-finite scale would leave the context unable to draw anything again.
  if (c && std::isfinite(sx) && std::isfinite(sy) && sx != 0 && sy != 0)
    drawing::cairo().scale(c->cairo(), sx, sy);
}

// The new transform acts on coordinates before the existing one: after a scale of 2, concatenating
// a translation of 5 moves drawing by 10 device units.
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t) {
  if (!c) return;
  // One test covers a to d, since an infinity or NaN in any of them makes det non-finite. A
  // singular matrix would put the cairo context into an error state.
  const CGFloat det = t.a * t.d - t.b * t.c;
  if (!std::isfinite(det) || det == 0 || !std::isfinite(t.tx) || !std::isfinite(t.ty)) return;
  cairo_matrix_t m;
  drawing::cairo().matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  drawing::cairo().transform(c->cairo(), &m);
}

CGAffineTransform CGContextGetCTM(CGContextRef c) {
  if (!c) return CGAffineTransformIdentity;
  cairo_matrix_t m;
  drawing::cairo().get_matrix(c->cairo(), &m);
  // Cairo's xy is the share of y in the new x, which is c here, and yx is b; swapping them would
  // reverse rotations.
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue,
                              CGFloat alpha) {
  // Stored as given; setSource clamps the components when drawing.
  if (c) c->state().fill = {red, green, blue, alpha};
}

void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue,
                                CGFloat alpha) {
  if (c) c->state().stroke = {red, green, blue, alpha};
}

void CGContextSetLineWidth(CGContextRef c, CGFloat width) {
  // A rejected width leaves the previous one in force. Zero is accepted and makes strokes draw
  // nothing.
  if (c && std::isfinite(width) && width >= 0) c->state().lineWidth = width;
}

void CGContextSetAlpha(CGContextRef c, CGFloat alpha) {
  if (c) c->state().alpha = unit(alpha);
}

void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality) {
  if (c) c->state().interpolation = quality;
}

// This setting lives in cairo's own graphics state, which save and restore already cover.
void CGContextSetShouldAntialias(CGContextRef c, bool shouldAntialias) {
  if (c)
    drawing::cairo().set_antialias(
        c->cairo(), shouldAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CGContextFillRect(CGContextRef c, CGRect rect) {
  if (!c || CGRectIsNull(rect) || !finiteRect(rect)) return;
  const CGRect r = CGRectStandardize(rect);
  cairo_t* cr = c->cairo();
  drawing::cairo().new_path(cr);
  drawing::cairo().rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  setSource(*c, c->state().fill);
  drawing::cairo().fill(cr);
}

// Goes through the path stroke, so the same width, colour and zero-width rules apply.
void CGContextStrokeRect(CGContextRef c, CGRect rect) {
  if (!c || CGRectIsNull(rect) || !finiteRect(rect)) return;
  CGPath path;
  path.addRect(rect);
  CGContextStrokePathWith(c, path);
}

void CGContextClearRect(CGContextRef c, CGRect rect) {
  if (!c || CGRectIsNull(rect) || !finiteRect(rect)) return;
  const CGRect r = CGRectStandardize(rect);
  cairo_t* cr = c->cairo();
  // The operator change is confined by cairo's own save and restore, so later drawing blends
  // normally. Colours and context alpha play no part, but the current clip still limits what is
  // cleared.
  drawing::cairo().save(cr);
  drawing::cairo().set_operator(cr, CAIRO_OPERATOR_CLEAR);
  drawing::cairo().new_path(cr);
  drawing::cairo().rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  drawing::cairo().fill(cr);
  drawing::cairo().restore(cr);
}

// Clips only ever shrink by intersection; restoring an earlier saved state is the way to widen
// them again. A non-finite rectangle clips everything away, like a null one.
void CGContextClipToRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  cairo_t* cr = c->cairo();
  drawing::cairo().new_path(cr);
  if (!CGRectIsNull(rect) && finiteRect(rect)) {
    const CGRect r = CGRectStandardize(rect);
    drawing::cairo().rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  }
  // An empty path clips everything away, as clipping to the null rectangle does.
  drawing::cairo().clip(cr);
}

void CGContextFillPathWith(CGContextRef c, const CGPath& path, bool evenOdd) {
  if (!c || path.isEmpty()) return;
  cairo_t* cr = c->cairo();
  replay(cr, path);
  // The fill rule persists in cairo and clipping sets it too, so it is set anew for every fill.
  drawing::cairo().set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  setSource(*c, c->state().fill);
  drawing::cairo().fill(cr);
}

void CGContextStrokePathWith(CGContextRef c, const CGPath& path) {
  if (!c || path.isEmpty() || c->state().lineWidth == 0) return;
  cairo_t* cr = c->cairo();
  replay(cr, path);
  // Cairo applies the transform in force at the stroke to the width: a width of 3 under a scale of
  // 2 covers 6 device units.
  drawing::cairo().set_line_width(cr, c->state().lineWidth);
  setSource(*c, c->state().stroke);
  drawing::cairo().stroke(cr);
}

void CGContextClipToPath(CGContextRef c, const CGPath& path, bool evenOdd) {
  if (!c) return;
  cairo_t* cr = c->cairo();
  // Unlike filling, an empty path is not skipped: it leaves cairo with no path, and clipping to
  // that hides everything.
  replay(cr, path);
  drawing::cairo().set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  drawing::cairo().clip(cr);
}

void CGContextDrawImageInRect(CGContextRef c, const std::shared_ptr<CGImage>& image, CGRect rect,
                              CGRect source) {
  if (!c || !image || CGRectIsNull(rect) || !finiteRect(rect)) return;
  const CGRect dest = CGRectStandardize(rect);
  const CGRect whole =
      CGRectMake(0, 0, static_cast<CGFloat>(image->width()), static_cast<CGFloat>(image->height()));
  // A null source means the whole image. Otherwise the part inside the image is stretched over all
  // of dest: (-10, 0, 20, 20) on a 100 by 100 image becomes (0, 0, 10, 20).
  const CGRect src = CGRectIsNull(source) ? whole : CGRectIntersection(source, whole);
  if (CGRectIsEmpty(src) || CGRectIsEmpty(dest)) return;

  cairo_t* cr = c->cairo();
  cairo_surface_t* pixels = CGImageCairoSurface(*image);
  if (!pixels) return;
  // A piece of the image is drawn from a view of just that piece, so that extending its edge
  // pixels repeats its own border and not its neighbour's.
  cairo_surface_t* piece = pixels;
  const bool partial = !(src == whole);
  if (partial)
    piece = drawing::cairo().surface_create_for_rectangle(pixels, src.origin.x, src.origin.y,
                                                          src.size.width, src.size.height);
  drawing::cairo().save(cr);
  drawing::cairo().new_path(cr);
  drawing::cairo().rectangle(cr, dest.origin.x, dest.origin.y, dest.size.width, dest.size.height);
  // The clip is set in the caller's coordinates, before the translate and scale below map the
  // source's size onto dest. A source 50 wide drawn 200 wide gets a factor of 4.
  drawing::cairo().clip(cr);
  drawing::cairo().translate(cr, dest.origin.x, dest.origin.y);
  drawing::cairo().scale(cr, dest.size.width / src.size.width, dest.size.height / src.size.height);
  // Cairo fixes the source to the transform in force at this call, so it comes after the scaling.
  // It also makes a new pattern, so extend and filter can only be set afterwards.
  drawing::cairo().set_source_surface(cr, piece, 0, 0);
  cairo_pattern_t* pattern = drawing::cairo().get_source(cr);
  drawing::cairo().pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  drawing::cairo().pattern_set_filter(pattern, filterFor(c->state().interpolation));
  // An image has no colour for setSource to fade, so the context alpha is applied while painting.
  if (c->state().alpha < 1) {
    drawing::cairo().paint_with_alpha(cr, c->state().alpha);
  } else {
    drawing::cairo().paint(cr);
  }
  drawing::cairo().restore(cr);
  // The view is ours to release, and only after the painting that reads it; pixels itself is not
  // released here.
  if (partial) drawing::cairo().surface_destroy(piece);
}
