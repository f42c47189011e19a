/*
 * Fills the table of Cairo functions from libcairo.so.2, adding the cairo_ prefix to each listed
 * name, through one shared loader.
 */
#include "CoreGraphics/CairoLibrary.h"

namespace orvanta::drawing {

LazyLibrary<Cairo>& cairoLibrary() {
  static auto* library = new LazyLibrary<Cairo>("libcairo.so.2", [](LibraryLoader& load, Cairo& f) {
#define ORVANTA_CAIRO_LOAD(name) load(f.name, "cairo_" #name);
    ORVANTA_CAIRO_FUNCTIONS(ORVANTA_CAIRO_LOAD)
#undef ORVANTA_CAIRO_LOAD
  });
  return *library;
}

}  // namespace orvanta::drawing
