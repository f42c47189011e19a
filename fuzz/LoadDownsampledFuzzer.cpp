// Feeds arbitrary bytes to the picked-file loader as a file: whatever they hold, it returns a
// small picture or refuses, and never crashes, hangs or reads out of bounds.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "OrvantaAvatar/AvatarImage.h"

namespace {

// A folder of this run's own, so that runs side by side never write each other's input; removed
// when the run ends.
class RunFolder {
 public:
  RunFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "load-downsampled-fuzz-XXXXXX");
    if (::mkdtemp(name.data())) path_ = name;
  }
  ~RunFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::string& inputPath() {
  static const RunFolder folder;
  static const std::string path = folder.path().empty() ? "" : folder.path() / "input";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = inputPath();
  if (path.empty()) return 0;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  try {
    const auto image = orvanta::AvatarImage::loadDownsampled(NSURL::fileURLWithPath(path));
    const auto bitmap = image->CGImage();
    if (bitmap->width() > 512 || bitmap->height() > 512 || bitmap->width() == 0 ||
        bitmap->height() == 0)
      __builtin_trap();
    // Touch every byte, so that a short buffer shows.
    volatile std::uint8_t sum = 0;
    for (std::size_t i = 0; i < bitmap->bytesPerRow() * bitmap->height(); ++i)
      sum = sum + bitmap->data()[i];
  } catch (const orvanta::AvatarImage::InvalidImage&) {
  }
  return 0;
}
