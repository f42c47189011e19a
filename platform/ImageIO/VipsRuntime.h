#pragma once
// libvips as the image sources use it: started once, on first use, restricted to the loaders the
// platform reads, with nothing cached and nothing printed. Private to ImageIO.

#include <vips/vips.h>

#include <utility>

namespace ImageIOInternal {

// The file formats an image source reads.
enum class Format { jpeg, png, heif, webp, gif, tiff };

// Starts libvips when it has not been started; false when it cannot start.
bool vipsStarted();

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
