/*
 * Turns PNG and JPEG bytes into images and back, through libpng and TurboJPEG functions reached by
 * lazily loaded libraries. The decoders check the signature, then the size the header claims, and
 * only then allocate pixels. Both PNG encoders share one libpng writer and hand it a callback that
 * produces one row at a time, undoing alpha premultiplication where the picture has transparency.
 * Failures come back as null or an empty optional, after the codec's own handles have been
 * released.
 */
#include "UIKit/ImageCodecs.h"

#include <csetjmp>
#include <cstring>

#include "UIKit/ImageCodecLibraries.h"

namespace orvanta::codecs {

namespace {

// Larger pictures are refused before any pixel is decoded: a small file can claim a huge size.
constexpr uint64_t maxPixels = uint64_t{1} << 26;

// Zero sides are refused too. With four bytes a pixel, the largest accepted picture, such as 8192
// by 8192, takes 256 MiB.
bool sizeAcceptable(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= CGImage::maxSide && height <= CGImage::maxSide &&
         width * height <= maxPixels;
}

// Divides the alpha back out, rounding to nearest by adding half of it first: c = 64 with a = 128
// gives (16320 + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by zero.
uint8_t unpremultiply(uint8_t c, uint8_t a) {
  if (a == 0) return 0;
  const unsigned v = (c * 255u + a / 2) / a;
  // A colour larger than its alpha is not valid premultiplied data, and would wrap if narrowed
  // directly: c = 200 with a = 100 gives 510, held to 255.
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

struct PngWriteState {
  std::vector<uint8_t>* out;
};

// libpng calls this with pieces of the encoded file in order, so appending them is enough.
void pngWriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngWriteState*>(drawing::png().get_io_ptr(png));
  state->out->insert(state->out->end(), data, data + length);
}

// The vector already holds the bytes, so there is nothing to flush.
void pngFlush(png_structp) {}

// libpng requires that an error handler does not return. The jump lands at the setjmp in writePng,
// which frees the structs and reports failure.
void pngError(png_structp png, png_const_charp) {
  drawing::png().longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Rows come from `rowAt`, already in the layout the header declares (after the transforms set).
// Everything with a destructor lives in the caller, so a long jump out of libpng skips none.
template <class RowAt>
bool writePng(std::vector<uint8_t>& out, int width, int height, bool rgbFromNative, bool alpha,
              int level, RowAt rowAt) {
  if (!drawing::pngLibrary().getOrReport()) return false;
  png_structp png =
      drawing::png().create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return false;
  png_infop info = drawing::png().create_info_struct(png);
  if (!info) {
    drawing::png().destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng keeps just the address of this, so it has to live until the last write call below.
  PngWriteState state{&out};
  // Returns 0 when first set up, and 1 when pngError jumps back here. It must come before the
  // calls that can fail, or the jump would have no target. On failure `out` may hold part of a
  // file, which the callers discard.
  if (setjmp((*drawing::png().set_longjmp_fn(png, longjmp, sizeof(jmp_buf))))) {
    drawing::png().destroy_write_struct(&png, &info);
    return false;
  }
  drawing::png().set_write_fn(png, &state, pngWriteToVector, pngFlush);
  drawing::png().set_IHDR(png, info, static_cast<png_uint_32>(width),
                          static_cast<png_uint_32>(height), 8,
                          alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                          PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  drawing::png().set_compression_level(png, level);
  // One fixed filter spares the per-row trial of all five; "up" suits flat screens and photos.
  drawing::png().set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  // The header goes out before the transforms are set, so it declares three-channel RGB even when
  // the rows passed in have four bytes a pixel.
  drawing::png().write_info(png, info);
  if (rgbFromNative) {
    // Native words are B, G, R, A in memory; the fourth byte is dropped while writing.
    drawing::png().set_bgr(png);
    drawing::png().set_filler(png, 0, PNG_FILLER_AFTER);
  }
  // libpng copies the row during the call, including what the "up" filter needs for the next one,
  // so rowAt may return the same buffer again and again.
  for (int y = 0; y < height; ++y) drawing::png().write_row(png, rowAt(y));
  drawing::png().write_end(png, nullptr);
  drawing::png().destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::shared_ptr<CGImage> decodePNG(std::span<const uint8_t> data) {
  if (!drawing::pngLibrary().getOrReport()) return nullptr;
  // The length is tested first because sig_cmp reads eight bytes.
  if (data.size() < 8 || drawing::png().sig_cmp(data.data(), 0, 8) != 0) return nullptr;
  png_image image;
  // The simplified libpng interface expects a zeroed struct with its version filled in before the
  // first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!drawing::png().image_begin_read_from_memory(&image, data.data(), data.size()))
    return nullptr;
  // The header has been read but no pixels, so a refusal here costs no large allocation. The
  // reader state still has to be freed.
  if (!sizeAcceptable(image.width, image.height)) {
    drawing::png().image_free(&image);
    return nullptr;
  }
  // Set after the header is read, which fills in the file's own format. Asking for RGBA makes
  // libpng convert grey, palette and 16-bit pictures to four 8-bit channels.
  image.format = PNG_FORMAT_RGBA;
  const size_t stride = size_t{image.width} * 4;
  std::vector<uint8_t> pixels(stride * image.height);
  if (!drawing::png().image_finish_read(&image, nullptr, pixels.data(),
                                        static_cast<png_int_32>(stride), nullptr)) {
    drawing::png().image_free(&image);
    return nullptr;
  }
  return CGImageCreate(image.width, image.height, stride, std::move(pixels),
                       CGImageAlphaInfo::last);
}

// Does not apply sizeAcceptable, so it can report a size that the decoders then refuse. If libpng
// cannot be loaded, PNG data falls through to the JPEG test and yields nothing.
std::optional<PictureSize> pictureSize(std::span<const uint8_t> data) {
  if (data.size() >= 8 && drawing::pngLibrary().getOrReport() &&
      drawing::png().sig_cmp(data.data(), 0, 8) == 0) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!drawing::png().image_begin_read_from_memory(&image, data.data(), data.size()))
      return std::nullopt;
    const PictureSize size{image.width, image.height};
    drawing::png().image_free(&image);
    return size;
  }
  // A JPEG starts with the bytes FF D8 FF. Testing them first avoids loading TurboJPEG for other
  // data.
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return std::nullopt;
  if (!drawing::turboJpegLibrary().getOrReport()) return std::nullopt;
  tjhandle handle = drawing::turboJpeg().InitDecompress();
  if (!handle) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // Stays empty if the header cannot be read, so both outcomes share the one Destroy below.
  std::optional<PictureSize> size;
  if (drawing::turboJpeg().DecompressHeader3(handle, data.data(),
                                             static_cast<unsigned long>(data.size()), &width,
                                             &height, &subsampling, &colorspace) == 0)
    size = PictureSize{static_cast<uint64_t>(width), static_cast<uint64_t>(height)};
  drawing::turboJpeg().Destroy(handle);
  return size;
}

std::shared_ptr<CGImage> decodeJPEG(std::span<const uint8_t> data) {
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return nullptr;
  if (!drawing::turboJpegLibrary().getOrReport()) return nullptr;
  tjhandle handle = drawing::turboJpeg().InitDecompress();
  if (!handle) return nullptr;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  std::shared_ptr<CGImage> result;
  // Reads the header alone, so that the size is known and accepted before the pixel buffer is
  // allocated.
  if (drawing::turboJpeg().DecompressHeader3(handle, data.data(),
                                             static_cast<unsigned long>(data.size()), &width,
                                             &height, &subsampling, &colorspace) == 0 &&
      sizeAcceptable(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
    // Four bytes a pixel, though JPEG has no alpha: the result is marked noneSkipLast, so the
    // fourth byte is not taken for transparency.
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(height));
    // A warning (a truncated or damaged stream) counts as failure: half a picture is no picture.
    if (drawing::turboJpeg().Decompress2(
            handle, data.data(), static_cast<unsigned long>(data.size()), pixels.data(), width,
            static_cast<int>(stride), height, TJPF_RGBA, TJFLAG_STOPONWARNING) == 0)
      result = CGImageCreate(static_cast<size_t>(width), static_cast<size_t>(height), stride,
                             std::move(pixels), CGImageAlphaInfo::noneSkipLast);
  }
  drawing::turboJpeg().Destroy(handle);
  return result;
}

std::optional<std::vector<uint8_t>> encodeJPEG(const CGImage& image, int quality) {
  if (!drawing::turboJpegLibrary().getOrReport()) return std::nullopt;
  tjhandle handle = drawing::turboJpeg().InitCompress();
  if (!handle) return std::nullopt;
  // A null pointer and zero size let TurboJPEG allocate the output buffer itself.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Premultiplied colour without its alpha is the picture over black.
  const int status = drawing::turboJpeg().Compress2(
      handle, image.data(), static_cast<int>(image.width()), static_cast<int>(image.bytesPerRow()),
      static_cast<int>(image.height()), TJPF_RGBX, &jpeg, &size, TJSAMP_420, quality, 0);
  std::optional<std::vector<uint8_t>> out;
  // Copies the result out, because the buffer belongs to TurboJPEG and must go back through its
  // own Free.
  if (status == 0 && jpeg && size > 0) out.emplace(jpeg, jpeg + size);
  drawing::turboJpeg().Free(jpeg);
  drawing::turboJpeg().Destroy(handle);
  return out;
}

// Opaque rows go to libpng as they are, and it reorders the channels. Rows with alpha are
// converted into `row` first, because libpng would not undo the premultiplication.
std::optional<std::vector<uint8_t>> encodePNG(const NativePixels& pixels, int compressionLevel) {
  if (pixels.width <= 0 || pixels.height <= 0 || !pixels.data) return std::nullopt;
  std::vector<uint8_t> out;
  // A first guess at the compressed size, one byte for eight pixels: 1920 by 1080 reserves 259,200
  // bytes. The vector grows if that is too little.
  out.reserve(static_cast<size_t>(pixels.width) * pixels.height / 8);
  std::vector<uint8_t> row(pixels.opaque ? 0 : static_cast<size_t>(pixels.width) * 4);
  uint8_t* rowData = row.data();
  const bool ok = writePng(out, pixels.width, pixels.height, pixels.opaque, !pixels.opaque,
                           compressionLevel, [&](int y) -> png_bytep {
                             const uint8_t* src =
                                 pixels.data + static_cast<size_t>(y) * pixels.stride;
                             // The cast just matches the callback's return type; libpng works on
                             // its own copy of the row and leaves the source unchanged.
                             if (pixels.opaque) return const_cast<png_bytep>(src);
                             const uint32_t* in = reinterpret_cast<const uint32_t*>(src);
                             for (int x = 0; x < pixels.width; ++x) {
                               // Shifting the whole word gives the channels whatever the byte
                               // order. For 0x80400000, alpha is 128 and premultiplied red 64, so
                               // the row gets red 128, green 0, blue 0, alpha 128.
                               const uint32_t v = in[x];
                               const uint8_t a = static_cast<uint8_t>(v >> 24);
                               rowData[x * 4 + 0] = unpremultiply(static_cast<uint8_t>(v >> 16), a);
                               rowData[x * 4 + 1] = unpremultiply(static_cast<uint8_t>(v >> 8), a);
                               rowData[x * 4 + 2] = unpremultiply(static_cast<uint8_t>(v), a);
                               rowData[x * 4 + 3] = a;
                             }
                             return rowData;
                           });
  if (!ok) return std::nullopt;
  return out;
}

// Image rows are already R, G, B, A in memory, so no libpng transform is asked for and the
// callback must build exactly the layout the header declares: three bytes a pixel when opaque,
// four otherwise.
std::optional<std::vector<uint8_t>> encodePNG(const CGImage& image, int compressionLevel) {
  const bool opaque = image.isOpaque();
  const int width = static_cast<int>(image.width());
  std::vector<uint8_t> out;
  std::vector<uint8_t> row(static_cast<size_t>(width) * (opaque ? 3 : 4));
  uint8_t* rowData = row.data();
  const bool ok = writePng(out, width, static_cast<int>(image.height()), false, !opaque,
                           compressionLevel, [&](int y) -> png_bytep {
                             // Steps by bytesPerRow rather than width times four, so padding at
                             // the end of a row is skipped.
                             const uint8_t* in =
                                 image.data() + static_cast<size_t>(y) * image.bytesPerRow();
                             for (int x = 0; x < width; ++x, in += 4) {
                               if (opaque) {
                                 // Packs the colours without the fourth byte: two opaque pixels
                                 // take eight bytes in the image and six in the row.
                                 std::memcpy(rowData + x * 3, in, 3);
                               } else {
                                 rowData[x * 4 + 0] = unpremultiply(in[0], in[3]);
                                 rowData[x * 4 + 1] = unpremultiply(in[1], in[3]);
                                 rowData[x * 4 + 2] = unpremultiply(in[2], in[3]);
                                 rowData[x * 4 + 3] = in[3];
                               }
                             }
                             return rowData;
                           });
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace orvanta::codecs
