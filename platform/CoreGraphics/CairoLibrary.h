#pragma once
// The vector library the contexts draw with, loaded by the first thing drawn (a screenshot, a
// rendered image, text measured for layout) rather than at launch. Private to the frameworks
// that draw.

#include <cairo.h>

#include "LazyLibrary/LazyLibrary.h"

// Each function the frameworks call, by its name without the "cairo_" prefix.
#define ORVANTA_CAIRO_FUNCTIONS(F) \
  F(clip)                          \
  F(clip_extents)                  \
  F(close_path)                    \
  F(create)                        \
  F(curve_to)                      \
  F(destroy)                       \
  F(fill)                          \
  F(font_options_create)           \
  F(font_options_destroy)          \
  F(font_options_set_antialias)    \
  F(font_options_set_hint_metrics) \
  F(font_options_set_hint_style)   \
  F(get_matrix)                    \
  F(get_source)                    \
  F(image_surface_create)          \
  F(image_surface_get_data)        \
  F(image_surface_get_format)      \
  F(image_surface_get_height)      \
  F(image_surface_get_stride)      \
  F(image_surface_get_width)       \
  F(line_to)                       \
  F(matrix_init)                   \
  F(move_to)                       \
  F(new_path)                      \
  F(paint)                         \
  F(paint_with_alpha)              \
  F(pattern_set_extend)            \
  F(pattern_set_filter)            \
  F(pop_group_to_source)           \
  F(push_group)                    \
  F(rectangle)                     \
  F(restore)                       \
  F(save)                          \
  F(scale)                         \
  F(set_antialias)                 \
  F(set_fill_rule)                 \
  F(set_line_width)                \
  F(set_operator)                  \
  F(set_source_rgba)               \
  F(set_source_surface)            \
  F(stroke)                        \
  F(surface_create_for_rectangle)  \
  F(surface_destroy)               \
  F(surface_flush)                 \
  F(surface_get_type)              \
  F(surface_mark_dirty)            \
  F(surface_reference)             \
  F(surface_status)                \
  F(transform)                     \
  F(translate)

namespace orvanta::drawing {

struct Cairo {
#define ORVANTA_CAIRO_SLOT(name) decltype(&::cairo_##name) name;
  ORVANTA_CAIRO_FUNCTIONS(ORVANTA_CAIRO_SLOT)
#undef ORVANTA_CAIRO_SLOT
};

LazyLibrary<Cairo>& cairoLibrary();

// The vector library's functions; throws LibraryUnavailable when it cannot be loaded.
inline const Cairo& cairo() {
  return cairoLibrary().get();
}

}  // namespace orvanta::drawing
