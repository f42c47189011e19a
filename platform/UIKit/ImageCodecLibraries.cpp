/*
 * Binds the PNG and JPEG functions at run time: one macro list yields both the struct's pointers
 * and the symbol names looked up here, so the two stay in step.
 */
#include "UIKit/ImageCodecLibraries.h"

namespace orvanta::drawing {

LazyLibrary<Png>& pngLibrary() {
  // Allocated once and never deleted, so it remains usable during static destruction.
  static auto* library = new LazyLibrary<Png>("libpng16.so.16", [](LibraryLoader& load, Png& f) {
#define ORVANTA_PNG_LOAD(name) load(f.name, "png_" #name);
    ORVANTA_PNG_FUNCTIONS(ORVANTA_PNG_LOAD)
#undef ORVANTA_PNG_LOAD
  });
  return *library;
}

LazyLibrary<TurboJpeg>& turboJpegLibrary() {
  static auto* library =
      new LazyLibrary<TurboJpeg>("libturbojpeg.so.0", [](LibraryLoader& load, TurboJpeg& f) {
#define ORVANTA_TURBOJPEG_LOAD(name) load(f.name, "tj" #name);
        ORVANTA_TURBOJPEG_FUNCTIONS(ORVANTA_TURBOJPEG_LOAD)
#undef ORVANTA_TURBOJPEG_LOAD
      });
  return *library;
}

}  // namespace orvanta::drawing
