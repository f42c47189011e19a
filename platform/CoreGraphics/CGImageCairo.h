#pragma once
// Between bitmaps and the drawing library's surfaces, for the frameworks that draw.

#include <memory>

#include "CoreGraphics/CGImage.h"

// The image's pixels as a drawing surface, made once and owned by the image; null when the
// library cannot make one.
cairo_surface_t* CGImageCairoSurface(const CGImage& image);
// A bitmap of the surface's current pixels (an image surface in either 32-bit layout), or null.
std::shared_ptr<CGImage> CGImageCreateWithCairoSurface(cairo_surface_t* surface);
