#include "ImageIO/VipsRuntime.h"

#include <cstring>
#include <mutex>

#include "LazyLibrary/LazyLibrary.h"

namespace ImageIOInternal {

namespace {

struct AllowedLoader {
  const char* className;
  Format format;
};

// Every loader of these families, and no other, may run. libnsgif is libvips's GIF reader.
constexpr AllowedLoader kAllowedLoaders[] = {
    {"VipsForeignLoadJpeg", Format::jpeg}, {"VipsForeignLoadPng", Format::png},
    {"VipsForeignLoadHeif", Format::heif}, {"VipsForeignLoadWebp", Format::webp},
    {"VipsForeignLoadNsgif", Format::gif}, {"VipsForeignLoadTiff", Format::tiff},
};

void discardMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

VipsLibrary library{};

bool load() {
  orvanta::LibraryLoader get("libvips.so.42");
  if (!get.failure().empty()) return false;
  get(library.autorot, "vips_autorot");
  get(library.bandjoin, "vips_bandjoin");
  get(library.bandjoin_const1, "vips_bandjoin_const1");
  get(library.block_untrusted_set, "vips_block_untrusted_set");
  get(library.cache_set_max, "vips_cache_set_max");
  get(library.cache_set_max_files, "vips_cache_set_max_files");
  get(library.cache_set_max_mem, "vips_cache_set_max_mem");
  get(library.cast_uchar, "vips_cast_uchar");
  get(library.colourspace, "vips_colourspace");
  get(library.colourspace_issupported, "vips_colourspace_issupported");
  get(library.error_clear, "vips_error_clear");
  get(library.extract_band, "vips_extract_band");
  get(library.foreign_find_load_source, "vips_foreign_find_load_source");
  get(library.format_sizeof, "vips_format_sizeof");
  get(library.gifload_source, "vips_gifload_source");
  get(library.heifload_source, "vips_heifload_source");
  get(library.image_get_bands, "vips_image_get_bands");
  get(library.image_get_format, "vips_image_get_format");
  get(library.image_get_height, "vips_image_get_height");
  get(library.image_get_interpretation, "vips_image_get_interpretation");
  get(library.image_get_n_pages, "vips_image_get_n_pages");
  get(library.image_get_orientation, "vips_image_get_orientation");
  get(library.image_get_width, "vips_image_get_width");
  get(library.image_hasalpha, "vips_image_hasalpha");
  get(library.image_new_from_memory, "vips_image_new_from_memory");
  get(library.image_set_int, "vips_image_set_int");
  get(library.image_write_to_memory, "vips_image_write_to_memory");
  get(library.init, "vips_init");
  get(library.jpegload_source, "vips_jpegload_source");
  get(library.operation_block_set, "vips_operation_block_set");
  get(library.pngload_source, "vips_pngload_source");
  get(library.premultiply, "vips_premultiply");
  get(library.region_new, "vips_region_new");
  get(library.region_prepare, "vips_region_prepare");
  get(library.resize, "vips_resize");
  get(library.source_length, "vips_source_length");
  get(library.source_new_from_file, "vips_source_new_from_file");
  get(library.source_read, "vips_source_read");
  get(library.source_rewind, "vips_source_rewind");
  get(library.source_seek, "vips_source_seek");
  get(library.tiffload_source, "vips_tiffload_source");
  get(library.type_find, "vips_type_find");
  get(library.version, "vips_version");
  get(library.webpload_source, "vips_webpload_source");
  // Kept loaded: libvips registers types and handlers for the life of the process.
  return get.failure().empty();
}

bool start() {
  if (!load()) return false;
  // The check VIPS_INIT makes: the library's interface must be the one these headers describe.
  if (library.version(3) - library.version(5) != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE)
    return false;
  if (library.init("Orvanta") != 0) return false;
  // Decoders warn about damaged files on standard error; the platform reports failure only.
  g_log_set_handler("VIPS",
                    static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                    discardMessage, nullptr);
  // Each source is read once; a cache would only keep decoded pictures of files that are gone.
  vips().cache_set_max(0);
  vips().cache_set_max_mem(0);
  vips().cache_set_max_files(0);
  vips().block_untrusted_set(TRUE);
  vips().operation_block_set("VipsForeignLoad", TRUE);
  for (const auto& loader : kAllowedLoaders) vips().operation_block_set(loader.className, FALSE);
  return true;
}

}  // namespace

const VipsLibrary& vips() {
  return library;
}

bool vipsStarted() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] { started = start(); });
  return started;
}

bool formatOfSource(VipsSource* source, Format& format) {
  const char* nickname = vips().foreign_find_load_source(source);
  if (!nickname) {
    vips().error_clear();
    return false;
  }
  const GType type = vips().type_find("VipsOperation", nickname);
  if (!type) return false;
  // Blocked and untrusted loaders are refused by libvips itself; this keeps the format to one of
  // the six as well, whatever the installed libvips offers.
  for (const auto& loader : kAllowedLoaders) {
    const GType allowed = g_type_from_name(loader.className);
    if (allowed && g_type_is_a(type, allowed)) {
      format = loader.format;
      return true;
    }
  }
  return false;
}

}  // namespace ImageIOInternal
