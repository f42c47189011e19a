#include "ImageIO/VipsRuntime.h"

#include <cstring>
#include <mutex>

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

bool start() {
  if (VIPS_INIT("Orvanta") != 0) return false;
  // Decoders warn about damaged files on standard error; the platform reports failure only.
  g_log_set_handler("VIPS",
                    static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                    discardMessage, nullptr);
  // Each source is read once; a cache would only keep decoded pictures of files that are gone.
  vips_cache_set_max(0);
  vips_cache_set_max_mem(0);
  vips_cache_set_max_files(0);
  vips_block_untrusted_set(TRUE);
  vips_operation_block_set("VipsForeignLoad", TRUE);
  for (const auto& loader : kAllowedLoaders) vips_operation_block_set(loader.className, FALSE);
  return true;
}

}  // namespace

bool vipsStarted() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] { started = start(); });
  return started;
}

bool formatOfSource(VipsSource* source, Format& format) {
  const char* nickname = vips_foreign_find_load_source(source);
  if (!nickname) {
    vips_error_clear();
    return false;
  }
  const GType type = vips_type_find("VipsOperation", nickname);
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
