#pragma once
// The text library labels and buttons are laid out and drawn with, loaded by the first text
// measured or drawn rather than at launch. Private to UIKit.

#include <pango/pangocairo.h>

#include "LazyLibrary/LazyLibrary.h"

// Each function UIKit calls, by its name without the "pango_" prefix.
#define ORVANTA_PANGO_FUNCTIONS(F)      \
  F(attr_font_desc_new)                 \
  F(attr_foreground_alpha_new)          \
  F(attr_foreground_new)                \
  F(attr_list_insert)                   \
  F(attr_list_new)                      \
  F(attr_list_unref)                    \
  F(cairo_context_set_font_options)     \
  F(cairo_create_context)               \
  F(cairo_font_map_get_default)         \
  F(cairo_show_layout)                  \
  F(font_description_free)              \
  F(font_description_new)               \
  F(font_description_set_absolute_size) \
  F(font_description_set_family)        \
  F(font_description_set_weight)        \
  F(font_map_create_context)            \
  F(layout_get_extents)                 \
  F(layout_new)                         \
  F(layout_set_alignment)               \
  F(layout_set_attributes)              \
  F(layout_set_ellipsize)               \
  F(layout_set_font_description)        \
  F(layout_set_height)                  \
  F(layout_set_justify)                 \
  F(layout_set_text)                    \
  F(layout_set_width)                   \
  F(layout_set_wrap)

namespace orvanta::drawing {

struct Pango {
#define ORVANTA_PANGO_SLOT(name) decltype(&::pango_##name) name;
  ORVANTA_PANGO_FUNCTIONS(ORVANTA_PANGO_SLOT)
#undef ORVANTA_PANGO_SLOT
};

LazyLibrary<Pango>& pangoLibrary();

// The text library's functions; throws LibraryUnavailable when it cannot be loaded.
inline const Pango& pango() {
  return pangoLibrary().get();
}

}  // namespace orvanta::drawing
