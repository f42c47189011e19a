#pragma once
// The PNG and JPEG libraries behind UIImage's reading and writing, each loaded by the first
// picture it codes rather than at launch. Private to UIKit.

#include <png.h>
#include <turbojpeg.h>

#include "LazyLibrary/LazyLibrary.h"

// Each function called, by its name without the "png_" or "tj" prefix.
#define ORVANTA_PNG_FUNCTIONS(F)  \
  F(create_info_struct)           \
  F(create_write_struct)          \
  F(destroy_write_struct)         \
  F(get_io_ptr)                   \
  F(image_begin_read_from_memory) \
  F(image_finish_read)            \
  F(image_free)                   \
  F(set_longjmp_fn)               \
  F(longjmp)                      \
  F(set_IHDR)                     \
  F(set_bgr)                      \
  F(set_compression_level)        \
  F(set_filler)                   \
  F(set_filter)                   \
  F(set_write_fn)                 \
  F(sig_cmp)                      \
  F(write_end)                    \
  F(write_info)                   \
  F(write_row)

#define ORVANTA_TURBOJPEG_FUNCTIONS(F) \
  F(Compress2)                         \
  F(Decompress2)                       \
  F(DecompressHeader3)                 \
  F(Destroy)                           \
  F(Free)                              \
  F(InitCompress)                      \
  F(InitDecompress)

namespace orvanta::drawing {

struct Png {
#define ORVANTA_PNG_SLOT(name) decltype(&::png_##name) name;
  ORVANTA_PNG_FUNCTIONS(ORVANTA_PNG_SLOT)
#undef ORVANTA_PNG_SLOT
};

struct TurboJpeg {
#define ORVANTA_TURBOJPEG_SLOT(name) decltype(&::tj##name) name;
  ORVANTA_TURBOJPEG_FUNCTIONS(ORVANTA_TURBOJPEG_SLOT)
#undef ORVANTA_TURBOJPEG_SLOT
};

LazyLibrary<Png>& pngLibrary();
LazyLibrary<TurboJpeg>& turboJpegLibrary();

// Each library's functions; throws LibraryUnavailable when it cannot be loaded.
inline const Png& png() {
  return pngLibrary().get();
}
inline const TurboJpeg& turboJpeg() {
  return turboJpegLibrary().get();
}

}  // namespace orvanta::drawing
