// Feeds arbitrary bytes to the picked-file loader as a file: whatever they hold, it returns a
// small picture or refuses, and never crashes, hangs or reads out of bounds.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "OrvantaAvatar/AvatarImage.h"

namespace {

const std::string& inputPath() {
  static const std::string path = [] {
    char name[] = "/tmp/load-downsampled-fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = inputPath();
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  try {
    const auto image = orvanta::AvatarImage::loadDownsampled(NSURL::fileURLWithPath(path));
    const auto bitmap = image->CGImage();
    if (bitmap->width() > 512 || bitmap->height() > 512 || bitmap->width() == 0) __builtin_trap();
    // Touch every byte, so that a short buffer shows.
    volatile std::uint8_t sum = 0;
    for (std::size_t i = 0; i < bitmap->bytesPerRow() * bitmap->height(); ++i)
      sum = sum + bitmap->data()[i];
  } catch (const orvanta::AvatarImage::InvalidImage&) {
  }
  return 0;
}
