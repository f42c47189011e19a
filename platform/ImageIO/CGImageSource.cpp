#include "ImageIO/CGImageSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSNumber.h"
#include "ImageIO/PngChunkLimits.h"
#include "ImageIO/VipsRuntime.h"

using namespace ImageIOInternal;

class CGImageSource {
 public:
  CGImageSource(std::string path, Format format) : path(std::move(path)), format(format) {}
  const std::string path;
  const Format format;
};

namespace {

struct LoadRequest {
  std::size_t index = 0;
  int jpegShrink = 1;            // 1, 2, 4 or 8: JPEG's DCT scaling
  double webpScale = 1.0;        // WebP's scaled decoding
  bool storedThumbnail = false;  // a HEIF file's thumbnail item instead of its image
};

// Opens the image lazily: libvips reads the header now and decodes pixels only when they are
// asked for, front to back. Truncated or damaged data fails the decode instead of coming out
// grey. The file is opened as a source, never by libvips's file-name calls, which would read
// options out of a name such as "photo.jpg[shrink=2]" and let a file's name steer its loading.
Image load(const CGImageSource& source, const LoadRequest& request) {
  VipsRef<VipsSource> file(vips().source_new_from_file(source.path.c_str()));
  Image image;
  if (!file) return image;
  const int page = static_cast<int>(std::min<std::size_t>(request.index, 1 << 20));
  const bool single = source.format == Format::jpeg || source.format == Format::png;
  if (single && request.index != 0) return image;
  const auto access = VIPS_ACCESS_SEQUENTIAL;
  const auto failOn = VIPS_FAIL_ON_WARNING;
  int status = -1;
  switch (source.format) {
    case Format::jpeg:
      status = vips().jpegload_source(file.get(), image.out(), "access", access, "fail_on", failOn,
                                      "shrink", request.jpegShrink, "autorotate", FALSE, nullptr);
      break;
    case Format::png:
      if (!pngChunksWithinLimits(file.get())) return image;
      status = vips().pngload_source(file.get(), image.out(), "access", access, "fail_on", failOn,
                                     nullptr);
      break;
    case Format::heif:
      status = vips().heifload_source(file.get(), image.out(), "access", access, "fail_on", failOn,
                                      "page", page, "thumbnail", request.storedThumbnail, nullptr);
      break;
    case Format::webp:
      status = vips().webpload_source(file.get(), image.out(), "access", access, "fail_on", failOn,
                                      "page", page, "scale", request.webpScale, nullptr);
      break;
    case Format::gif:
      status = vips().gifload_source(file.get(), image.out(), "access", access, "fail_on", failOn,
                                     "page", page, nullptr);
      break;
    case Format::tiff:
      status = vips().tiffload_source(file.get(), image.out(), "access", access, "fail_on", failOn,
                                      "page", page, nullptr);
      break;
  }
  if (status != 0) {
    image.reset();
    vips().error_clear();
  }
  return image;
}

int orientationOf(VipsImage* image) {
  const int orientation = vips().image_get_orientation(image);
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool flag(const std::shared_ptr<NSDictionary>& options, const char* key) {
  if (!options) return false;
  auto value = options->objectForKeyOfClass<NSNumber>(key);
  return value && value->boolValue();
}

std::optional<int> maxPixelSize(const std::shared_ptr<NSDictionary>& options) {
  if (!options) return std::nullopt;
  auto value = options->objectForKeyOfClass<NSNumber>(kCGImageSourceThumbnailMaxPixelSize);
  if (!value) return std::nullopt;
  const double size = value->doubleValue();
  if (!std::isfinite(size) || size < 1) return std::nullopt;
  return static_cast<int>(std::min(size, 1e9));
}

// One step of the pipeline: the image becomes what the step made, or the pipeline fails.
template <class Step>
bool apply(Image& image, Step step) {
  Image next;
  if (step(image.get(), next.out()) != 0) {
    vips().error_clear();
    return false;
  }
  image = std::move(next);
  return true;
}

// sRGB, with an alpha band (opaque when the file has none).
bool toRGBA(Image& image) {
  VipsImage* in = image.get();
  if (vips().image_get_interpretation(in) != VIPS_INTERPRETATION_sRGB ||
      vips().image_get_format(in) != VIPS_FORMAT_UCHAR) {
    if (vips().colourspace_issupported(in)) {
      if (!apply(image, [](VipsImage* i, VipsImage** o) {
            return vips().colourspace(i, o, VIPS_INTERPRETATION_sRGB, nullptr);
          }))
        return false;
    }
  }
  if (vips().image_get_format(image.get()) != VIPS_FORMAT_UCHAR &&
      !apply(image, [](VipsImage* i, VipsImage** o) { return vips().cast_uchar(i, o, nullptr); }))
    return false;
  const int bands = vips().image_get_bands(image.get());
  if (bands < 3 && !apply(image, [](VipsImage* i, VipsImage** o) {
        // Grey with or without alpha that the colour conversion did not take: spread the grey.
        VipsImage* grey = nullptr;
        if (vips().extract_band(i, &grey, 0, nullptr) != 0) return -1;
        VipsImage* planes[3] = {grey, grey, grey};
        const int status = vips().bandjoin(planes, o, 3, nullptr);
        g_object_unref(grey);
        return status;
      }))
    return false;
  if (vips().image_get_bands(image.get()) == 3)
    return apply(image, [](VipsImage* i, VipsImage** o) {
      return vips().bandjoin_const1(i, o, 255, nullptr);
    });
  if (vips().image_get_bands(image.get()) > 4)
    return apply(image, [](VipsImage* i, VipsImage** o) {
      return vips().extract_band(i, o, 0, "n", 4, nullptr);
    });
  return true;
}

// Premultiplies the colour by alpha, as bitmaps hold it, and scales to exactly width by height;
// premultiplied first, so that transparent pixels do not bleed into their neighbours.
bool premultiplyAndResize(Image& image, int width, int height, bool alpha) {
  if (alpha &&
      !apply(image, [](VipsImage* i, VipsImage** o) { return vips().premultiply(i, o, nullptr); }))
    return false;
  const int inWidth = vips().image_get_width(image.get());
  const int inHeight = vips().image_get_height(image.get());
  if (inWidth == width && inHeight == height) return true;
  const double hscale = static_cast<double>(width) / inWidth;
  const double vscale = static_cast<double>(height) / inHeight;
  return apply(image, [&](VipsImage* i, VipsImage** o) {
    return vips().resize(i, o, hscale, "vscale", vscale, nullptr);
  });
}

// How the pixels of a pipeline are computed.
enum class Evaluation {
  // On the calling thread, a band of rows at a time: for a picture the decoder made small
  // (shrink-on-load) or that was small to begin with. The decoders read the file front to back
  // for one thread at a time and little work follows them, so hand-offs between threads would
  // cost more than they give.
  callingThread,
  // By libvips's pool of threads: scaling down a large decoded picture is work worth sharing,
  // and it goes on while the decoder reads further.
  shared,
};

// At most this many pixels coming out of the decoder leave too little work after it to share.
constexpr long long kMaxUnsharedDecodedPixels = 2'000'000;

// The pixels of an 8-bit RGBA image, top to bottom. None when decoding fails.
std::optional<std::vector<std::uint8_t>> pixelsOf(VipsImage* image, Evaluation evaluation) {
  if (vips().image_get_bands(image) != 4 || vips().image_get_format(image) != VIPS_FORMAT_UCHAR)
    return std::nullopt;
  const int width = vips().image_get_width(image);
  const int height = vips().image_get_height(image);
  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
  if (evaluation == Evaluation::shared) {
    std::size_t size = 0;
    void* data = vips().image_write_to_memory(image, &size);
    if (!data) {
      vips().error_clear();
      return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> pixels;
    if (size == bytes)
      pixels.emplace(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    g_free(data);
    return pixels;
  }
  VipsRef<VipsRegion> region(vips().region_new(image));
  if (!region) {
    vips().error_clear();
    return std::nullopt;
  }
  std::vector<std::uint8_t> pixels(bytes);
  // Bands bound what each step holds at once, whatever the pipeline asks of its input.
  constexpr int kBandRows = 64;
  for (int top = 0; top < height; top += kBandRows) {
    const VipsRect band{0, top, width, std::min(kBandRows, height - top)};
    VipsRegion* r = region.get();
    if (vips().region_prepare(r, &band) != 0) {
      vips().error_clear();
      return std::nullopt;
    }
    for (int y = band.top; y < band.top + band.height; ++y)
      std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rowBytes,
                  r->data + static_cast<std::size_t>(y - r->valid.top) * r->bpl, rowBytes);
  }
  return pixels;
}

}  // namespace

CGImageSourceRef CGImageSourceCreateWithURL(const std::shared_ptr<NSURL>& url,
                                            const std::shared_ptr<NSDictionary>&) {
  if (!url || !url->isFileURL() || !vipsStarted()) return nullptr;
  VipsRef<VipsSource> file(vips().source_new_from_file(url->path().c_str()));
  if (!file) {
    vips().error_clear();
    return nullptr;
  }
  Format format;
  if (!formatOfSource(file.get(), format)) return nullptr;
  return std::make_shared<CGImageSource>(url->path(), format);
}

std::size_t CGImageSourceGetCount(const CGImageSourceRef& source) {
  if (!source) return 0;
  Image image = load(*source, {});
  return image ? static_cast<std::size_t>(std::max(1, vips().image_get_n_pages(image.get()))) : 0;
}

std::shared_ptr<NSDictionary> CGImageSourceCopyPropertiesAtIndex(
    const CGImageSourceRef& source, std::size_t index, const std::shared_ptr<NSDictionary>&) {
  if (!source) return nullptr;
  LoadRequest request;
  request.index = index;
  Image image = load(*source, request);
  if (!image) return nullptr;
  VipsImage* header = image.get();
  const int bits = vips().format_sizeof(vips().image_get_format(header)) * 8;
  return NSDictionary::dictionaryWithEntries({
      {kCGImagePropertyPixelWidth, NSNumber::numberWithLongLong(vips().image_get_width(header))},
      {kCGImagePropertyPixelHeight, NSNumber::numberWithLongLong(vips().image_get_height(header))},
      {kCGImagePropertyOrientation, NSNumber::numberWithLongLong(orientationOf(header))},
      {kCGImagePropertyHasAlpha, NSNumber::numberWithBool(vips().image_hasalpha(header))},
      {kCGImagePropertyDepth, NSNumber::numberWithLongLong(bits)},
  });
}

std::shared_ptr<CGImage> CGImageSourceCreateThumbnailAtIndex(
    const CGImageSourceRef& source, std::size_t index,
    const std::shared_ptr<NSDictionary>& options) {
  if (!source) return nullptr;
  LoadRequest request;
  request.index = index;
  request.storedThumbnail = source->format == Format::heif &&
                            !flag(options, kCGImageSourceCreateThumbnailFromImageAlways);
  const bool transform = flag(options, kCGImageSourceCreateThumbnailWithTransform);
  const std::optional<int> maxSize = maxPixelSize(options);

  // The header first, for the sizes that decide how small the decoder may go.
  Image image = load(*source, request);
  if (!image) return nullptr;
  const int width = vips().image_get_width(image.get());
  const int height = vips().image_get_height(image.get());
  const int orientation = transform ? orientationOf(image.get()) : 1;
  int targetWidth = width, targetHeight = height;
  if (maxSize && std::max(width, height) > *maxSize) {
    // The bound is a square, so it is the same for the picture turned upright.
    const double scale = static_cast<double>(*maxSize) / std::max(width, height);
    targetWidth = std::clamp(static_cast<int>(std::lround(width * scale)), 1, *maxSize);
    targetHeight = std::clamp(static_cast<int>(std::lround(height * scale)), 1, *maxSize);
  }

  if (source->format == Format::jpeg) {
    // libvips gives a shrunk JPEG the sides divided and rounded down, and a side of 0 ends the
    // process in one of its assertions, so the test rounds down too.
    for (int shrink : {8, 4, 2}) {
      if (width / shrink >= targetWidth && height / shrink >= targetHeight) {
        request.jpegShrink = shrink;
        break;
      }
    }
  } else if (source->format == Format::webp && (targetWidth < width || targetHeight < height)) {
    request.webpScale = std::max(static_cast<double>(targetWidth) / width,
                                 static_cast<double>(targetHeight) / height);
  }
  if (request.jpegShrink != 1 || request.webpScale != 1.0) {
    image = load(*source, request);
    if (!image) return nullptr;
  }

  const long long decodedPixels = static_cast<long long>(vips().image_get_width(image.get())) *
                                  vips().image_get_height(image.get());
  const Evaluation evaluation =
      decodedPixels > kMaxUnsharedDecodedPixels ? Evaluation::shared : Evaluation::callingThread;

  // Scaled in the file's own bands first, so that the conversions below touch only the small
  // picture's pixels.
  const bool alpha = vips().image_hasalpha(image.get());
  if (!premultiplyAndResize(image, targetWidth, targetHeight, alpha) || !toRGBA(image))
    return nullptr;

  // Decoding happens here, front to back; turning the small result upright needs it whole.
  auto pixels = pixelsOf(image.get(), evaluation);
  if (!pixels) return nullptr;
  int outWidth = vips().image_get_width(image.get());
  int outHeight = vips().image_get_height(image.get());
  image.reset();
  if (orientation != 1) {
    Image held(vips().image_new_from_memory(pixels->data(), pixels->size(), outWidth, outHeight, 4,
                                            VIPS_FORMAT_UCHAR));
    if (!held) {
      vips().error_clear();
      return nullptr;
    }
    vips().image_set_int(held.get(), VIPS_META_ORIENTATION, orientation);
    if (!apply(held, [](VipsImage* i, VipsImage** o) { return vips().autorot(i, o, nullptr); }))
      return nullptr;
    // Only the small result is turned.
    auto upright = pixelsOf(held.get(), Evaluation::callingThread);
    if (!upright) return nullptr;
    outWidth = vips().image_get_width(held.get());
    outHeight = vips().image_get_height(held.get());
    held.reset();
    pixels = std::move(upright);
  }
  const auto rowBytes = static_cast<std::size_t>(outWidth) * 4;
  return CGImageCreate(static_cast<std::size_t>(outWidth), static_cast<std::size_t>(outHeight),
                       rowBytes, std::move(*pixels), CGImageAlphaInfo::premultipliedLast);
}
