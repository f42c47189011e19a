#include "UIKit/TextLibrary.h"

namespace orvanta::drawing {

LazyLibrary<Pango>& pangoLibrary() {
  // The layout functions come from the library below this one, found through it.
  static auto* library =
      new LazyLibrary<Pango>("libpangocairo-1.0.so.0", [](LibraryLoader& load, Pango& f) {
#define ORVANTA_PANGO_LOAD(name) load(f.name, "pango_" #name);
        ORVANTA_PANGO_FUNCTIONS(ORVANTA_PANGO_LOAD)
#undef ORVANTA_PANGO_LOAD
      });
  return *library;
}

}  // namespace orvanta::drawing
