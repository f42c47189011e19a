/*
 * Keeps one fixed table of content types linked by parent names, and recognises a file's type from
 * its first bytes. The named accessors and the file check both find their entry through `known`,
 * so they hand out types from the same table. Conformance is worked out on demand by climbing the
 * parent names. For a file, the descriptor is opened, its kind is checked, up to 64 bytes are read
 * and `imageTypeOf` matches them against image signatures; whatever matches none is plain data.
 */
#include "UniformTypeIdentifiers/UTType.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

const std::vector<UTType>& UTType::all() {
  // Built once, on first use, and never changed, so references into it stay valid. Parents are
  // names looked up later, so the order of the entries does not matter to conformance.
  static const std::vector<UTType> types = {
      UTType("public.item", {}),
      UTType("public.data", {"public.item"}),
      UTType("public.content", {}),
      UTType("public.directory", {"public.item"}),
      UTType("public.folder", {"public.directory"}),
      UTType("public.symlink", {"public.item"}),
      UTType("public.image", {"public.data", "public.content"}),
      UTType("public.jpeg", {"public.image"}),
      UTType("public.png", {"public.image"}),
      UTType("com.compuserve.gif", {"public.image"}),
      UTType("public.tiff", {"public.image"}),
      UTType("org.webmproject.webp", {"public.image"}),
      // HEIC is a kind of the HEIF standard's family, not of the generic HEIF type.
      UTType("public.heif-standard", {"public.image"}),
      UTType("public.heif", {"public.heif-standard"}),
      UTType("public.heic", {"public.heif-standard"}),
  };
  return types;
}

namespace {

// Gives a reference into the table, not a copy. Each identifier that `imageTypeOf` can return must
// have an entry there too, or recognising such a file ends the process.
const UTType& known(const std::string& identifier) {
  for (const auto& type : UTType::allTypes())
    if (type.identifier() == identifier) return type;
  std::abort();  // the accessors below name only types of the table
}

// Looks for any of a null-terminated list of brands in a file-type box. In a 24-byte box it
// compares the four bytes at 8, 16 and 20; a brand cut off by `length` is not read.
bool hasBrand(const unsigned char* box, std::size_t length, const char* const* brands) {
  for (std::size_t at = 8; at + 4 <= length; at += 4) {
    if (at == 12) continue;  // the minor version, not a brand
    for (const char* const* brand = brands; *brand; ++brand)
      if (std::memcmp(box + at, *brand, 4) == 0) return true;
  }
  return false;
}

// The image type whose signature the bytes begin with, or null.
const char* imageTypeOf(const unsigned char* b, std::size_t n) {
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "public.jpeg";
  if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return "public.png";
  if (n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0))
    return "com.compuserve.gif";
  // The signatures contain a zero byte, so they are compared by length and not as C strings.
  if (n >= 4 && (std::memcmp(b, "II*\0", 4) == 0 || std::memcmp(b, "MM\0*", 4) == 0))
    return "public.tiff";
  if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0)
    return "org.webmproject.webp";
  if (n >= 16 && std::memcmp(b + 4, "ftyp", 4) == 0) {
    // The file-type box: its size, "ftyp", the major brand, a minor version, then more brands.
    std::size_t box = (std::size_t(b[0]) << 24) | (std::size_t(b[1]) << 16) |
                      (std::size_t(b[2]) << 8) | std::size_t(b[3]);
    // Sixteen bytes hold just the size, "ftyp", the major brand and the minor version; a smaller
    // size cannot describe a box that is read here.
    if (box < 16) return nullptr;
    if (box > n) box = n;
    static const char* const heic[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", nullptr};
    static const char* const heif[] = {"mif1", "msf1", nullptr};
    // Asked before the generic brands: a file with major brand "mif1" that also lists "heic" is
    // HEIC.
    if (hasBrand(b, box, heic)) return "public.heic";
    // A generic HEIF file that is not AVIF, which nothing here reads.
    static const char* const avif[] = {"avif", "avis", nullptr};
    if (hasBrand(b, box, heif) && !hasBrand(b, box, avif)) return "public.heif";
  }
  return nullptr;
}

}  // namespace

const std::vector<UTType>& UTType::allTypes() {
  return all();
}

const UTType& UTType::item() {
  return known("public.item");
}
const UTType& UTType::data() {
  return known("public.data");
}
const UTType& UTType::content() {
  return known("public.content");
}
const UTType& UTType::directory() {
  return known("public.directory");
}
const UTType& UTType::folder() {
  return known("public.folder");
}
const UTType& UTType::symbolicLink() {
  return known("public.symlink");
}
const UTType& UTType::image() {
  return known("public.image");
}
const UTType& UTType::jpeg() {
  return known("public.jpeg");
}
const UTType& UTType::png() {
  return known("public.png");
}
const UTType& UTType::gif() {
  return known("com.compuserve.gif");
}
const UTType& UTType::tiff() {
  return known("public.tiff");
}
const UTType& UTType::webP() {
  return known("org.webmproject.webp");
}
const UTType& UTType::heif() {
  return known("public.heif");
}
const UTType& UTType::heic() {
  return known("public.heic");
}

std::optional<UTType> UTType::typeWithIdentifier(const std::string& identifier) {
  for (const auto& type : all())
    if (type.identifier_ == identifier) return type;
  return std::nullopt;
}

// Climbs the parents depth first: HEIC reaches data through public.heif-standard and public.image,
// but never public.heif, which is its sibling. The recursion ends only because no type in the
// table is its own ancestor.
bool UTType::conformsToType(const UTType& other) const {
  if (identifier_ == other.identifier_) return true;
  for (const auto& parent : parents_)
    if (auto type = typeWithIdentifier(parent); type && type->conformsToType(other)) return true;
  return false;
}

std::optional<UTType> UTType::typeOfContentsOfFile(const std::filesystem::path& path) {
  // Opened without blocking and looked at by descriptor: a pipe put in the file's place is data,
  // not a wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  if (S_ISDIR(info.st_mode)) return folder();
  // Pipes, sockets and devices are answered here, before any read.
  if (!S_ISREG(info.st_mode)) return data();
  std::array<unsigned char, 64> head{};
  std::size_t got = 0;
  // A read may give fewer bytes than asked, so it repeats until the head is full or the file ends.
  // An empty file leaves `got` at 0, matches no signature and counts as data.
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (const char* image = imageTypeOf(head.data(), got)) return known(image);
  return data();
}
