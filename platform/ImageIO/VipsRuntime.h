#pragma once
// libvips as the image sources use it: started once, on first use, restricted to the loaders the
// platform reads, with nothing cached and nothing printed. Private to ImageIO.

#include <vips/vips.h>

#include <utility>

namespace ImageIOInternal {

// The file formats an image source reads.
enum class Format { jpeg, png, heif, webp, gif, tiff };

// The libvips functions the image sources call, from libvips loaded by the first image source
// rather than at launch: libvips and what it depends on are most of what a launch would
// otherwise load.
struct VipsLibrary {
  decltype(&vips_autorot) autorot;
  decltype(&vips_bandjoin) bandjoin;
  decltype(&vips_bandjoin_const1) bandjoin_const1;
  decltype(&vips_block_untrusted_set) block_untrusted_set;
  decltype(&vips_cache_set_max) cache_set_max;
  decltype(&vips_cache_set_max_files) cache_set_max_files;
  decltype(&vips_cache_set_max_mem) cache_set_max_mem;
  decltype(&vips_cast_uchar) cast_uchar;
  decltype(&vips_colourspace) colourspace;
  decltype(&vips_colourspace_issupported) colourspace_issupported;
  decltype(&vips_error_clear) error_clear;
  decltype(&vips_extract_band) extract_band;
  decltype(&vips_foreign_find_load_source) foreign_find_load_source;
  decltype(&vips_format_sizeof) format_sizeof;
  decltype(&vips_gifload_source) gifload_source;
  decltype(&vips_heifload_source) heifload_source;
  decltype(&vips_image_get_bands) image_get_bands;
  decltype(&vips_image_get_format) image_get_format;
  decltype(&vips_image_get_height) image_get_height;
  decltype(&vips_image_get_interpretation) image_get_interpretation;
  decltype(&vips_image_get_n_pages) image_get_n_pages;
  decltype(&vips_image_get_orientation) image_get_orientation;
  decltype(&vips_image_get_width) image_get_width;
  decltype(&vips_image_hasalpha) image_hasalpha;
  decltype(&vips_image_new_from_memory) image_new_from_memory;
  decltype(&vips_image_set_int) image_set_int;
  decltype(&vips_image_write_to_memory) image_write_to_memory;
  decltype(&vips_init) init;
  decltype(&vips_jpegload_source) jpegload_source;
  decltype(&vips_operation_block_set) operation_block_set;
  decltype(&vips_pngload_source) pngload_source;
  decltype(&vips_premultiply) premultiply;
  decltype(&vips_region_new) region_new;
  decltype(&vips_region_prepare) region_prepare;
  decltype(&vips_resize) resize;
  decltype(&vips_source_length) source_length;
  decltype(&vips_source_new_from_file) source_new_from_file;
  decltype(&vips_source_read) source_read;
  decltype(&vips_source_rewind) source_rewind;
  decltype(&vips_source_seek) source_seek;
  decltype(&vips_tiffload_source) tiffload_source;
  decltype(&vips_type_find) type_find;
  decltype(&vips_version) version;
  decltype(&vips_webpload_source) webpload_source;
};

// Loads and starts libvips when it has not been started; false when it cannot be loaded or
// started.
bool vipsStarted();
// libvips's functions; only once vipsStarted() has returned true.
const VipsLibrary& vips();

// The allowed format whose loader takes this source's contents; false when there is none.
bool formatOfSource(VipsSource* source, Format& format);

// Owns one reference to a GObject of libvips.
template <class T>
class VipsRef {
 public:
  VipsRef() = default;
  explicit VipsRef(T* object) : object_(object) {}
  ~VipsRef() { reset(); }
  VipsRef(VipsRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  VipsRef& operator=(VipsRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  VipsRef(const VipsRef&) = delete;
  VipsRef& operator=(const VipsRef&) = delete;

  T* get() const { return object_; }
  T** out() {
    reset();
    return &object_;
  }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  T* object_ = nullptr;
};

using Image = VipsRef<VipsImage>;

}  // namespace ImageIOInternal
