#include "ScriptUI/ScriptImageSource.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "Foundation/FileConfinement.h"
#include "Foundation/FileDescriptor.h"
#include "Foundation/NSDataBase64.h"
#include "Foundation/NSURL.h"
#include "Foundation/RegularFileOpen.h"
#include "ScriptUI/ScriptTreeNode.h"
#include "UIKit/UIImage.h"

namespace orvanta {

namespace {

// An image file larger than this is not something to decode on the main thread.
constexpr std::uintmax_t kMaximumImageBytes = 32u << 20;

// Opened without blocking and checked through the descriptor, so that a pipe or device put in
// the file's place, even after the path was resolved, is refused rather than waited on.
std::vector<std::uint8_t> readImageFile(const ScriptTreeNode& node, const std::string& uri,
                                        const std::filesystem::path& container) {
  const auto url = NSURL::URLWithString(uri);
  if (!url || !url->isFileURL()) node.fail("uri must be a data:, file:, http: or https: URL");
  const FileConfinement confinement({container});
  const auto resolution = confinement.resolve(url->path());
  if (resolution.status != FileConfinement::Status::inside)
    node.fail("uri names a file outside the app's data container");
  if (!resolution.exists) node.fail("uri names no file");
  // On the main thread: a pipe put in the file's place must not hold it.
  const auto opening = openRegularFileForReading(resolution.path);
  if (opening.status != RegularFileOpening::Status::opened) node.fail("uri names no file");
  if (static_cast<std::uintmax_t>(opening.info.st_size) > kMaximumImageBytes)
    node.fail("uri names a file larger than 32 MiB");
  const FileDescriptor& file = opening.file;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(opening.info.st_size));
  std::uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) node.fail("uri names a file that cannot be read");
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (bytes.size() > kMaximumImageBytes) node.fail("uri names a file larger than 32 MiB");
  }
  return bytes;
}

}  // namespace

std::shared_ptr<UIImage> loadScriptImage(const ScriptTreeNode& node,
                                         const std::filesystem::path& container) {
  const auto uri = node.string("uri");
  if (!uri) node.fail("needs a uri");
  std::vector<std::uint8_t> bytes;
  if (uri->starts_with("data:")) {
    const auto comma = uri->find(',');
    const std::string header = uri->substr(0, comma == std::string::npos ? 0 : comma);
    if (comma == std::string::npos ||
        (header != "data:image/png;base64" && header != "data:image/jpeg;base64"))
      node.fail("uri must be a data:image/png;base64 or data:image/jpeg;base64 URL");
    auto decoded = NSDataFromBase64EncodedString(uri->substr(comma + 1));
    if (!decoded) node.fail("uri holds Base64 that is not valid");
    bytes = std::move(*decoded);
  } else {
    bytes = readImageFile(node, *uri, container);
  }
  auto image = UIImage::imageWithData(bytes);
  if (!image) node.fail("uri holds no PNG or JPEG picture that can be decoded");
  return image;
}

}  // namespace orvanta
