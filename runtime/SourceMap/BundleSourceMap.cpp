/*
 * Rewrites bundle positions in printed stacks to positions in the original sources. A call to map
 * first looks for the bundle's path in the text; only when it is there does load run, once, to
 * find the map's URL in the bundle's text, read it and parse it. Each position is then looked up
 * through mapped and replaced if the lookup succeeds. A map that cannot be read or parsed leaves
 * the text as it was, and the reason waits in problem_ until takeProblem hands it out.
 */
#include "SourceMap/BundleSourceMap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "Foundation/FileDescriptor.h"
#include "Foundation/NSDataBase64.h"

namespace orvanta {

namespace {

namespace fs = std::filesystem;

// Maps of the largest bundles are a few tens of megabytes; this keeps a wrong file from being
// read whole.
constexpr std::size_t kMaximumMapBytes = 128u << 20;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a whole regular file, opened without blocking so that a pipe put in its place is refused
// rather than waited on. Empty with `error` set on failure.
std::optional<std::string> readMapFile(const fs::path& path, std::string& error) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  // The type is asked of the open descriptor, not of the path, so it describes the very file that
  // is read next.
  if (!file.valid() || ::fstat(file.get(), &info) != 0) {
    error = errno == ENOENT ? "is missing" : std::string("cannot be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "is not a regular file";
    return std::nullopt;
  }
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot be read: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    // Tested after each append, so the content can pass the limit by at most one 64 KiB buffer
    // before the file is refused.
    if (content.size() > kMaximumMapBytes) {
      error = "is larger than 128 MiB";
      return std::nullopt;
    }
  }
  return content;
}

// Gives -1 for a character that is not a hex digit; callers must test for that before combining
// digits.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The JSON of a data: URL, Base64 or percent-encoded.
std::optional<std::string> dataURLText(const std::string& url, std::string& error) {
  const auto comma = url.find(',');
  if (comma == std::string::npos) {
    error = "is a data: URL without data";
    return std::nullopt;
  }
  // Skips the five characters of "data:", which the caller has already matched.
  // "data:application/json;base64,e30=" splits into "application/json;base64" and "e30=".
  const std::string header = url.substr(5, comma - 5);
  const std::string data = url.substr(comma + 1);
  if (header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0) {
    auto bytes = NSDataFromBase64EncodedString(data);
    if (!bytes) {
      error = "is a data: URL whose Base64 cannot be decoded";
      return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
  }
  std::string text;
  for (std::size_t i = 0; i < data.size(); ++i) {
    // An escape needs both of its digits within the data: "%7B" gives 7 * 16 + 11 = 123, an
    // opening brace. A percent sign without two hex digits is kept as it stands.
    if (data[i] == '%' && i + 2 < data.size() && hexValue(data[i + 1]) >= 0 &&
        hexValue(data[i + 2]) >= 0) {
      text += static_cast<char>(hexValue(data[i + 1]) * 16 + hexValue(data[i + 2]));
      i += 2;
    } else {
      text += data[i];
    }
  }
  return text;
}

bool hasScheme(const std::string& name) {
  const auto colon = name.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = name[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
      return false;
  }
  return true;
}

}  // namespace

std::string sourceMappingURL(const std::string& source) {
  // The last such comment counts, and only as a line comment of its own.
  for (const char* marker : {"//# sourceMappingURL=", "//@ sourceMappingURL="}) {
    // The "//#" form is tried first. If its last occurrence shares a line with code, the search
    // goes on to the "//@" form, not to an earlier occurrence.
    const auto at = source.rfind(marker);
    if (at == std::string::npos) continue;
    const auto lineStart = source.rfind('\n', at);
    const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
    bool ownLine = true;
    for (std::size_t i = from; i < at; ++i)
      ownLine = ownLine && (source[i] == ' ' || source[i] == '\t');
    if (!ownLine) continue;
    const std::size_t begin = at + std::strlen(marker);
    std::size_t end = source.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = source.size();
    std::string url = source.substr(begin, end - begin);
    while (!url.empty() && (url.back() == ' ' || url.back() == '\t')) url.pop_back();
    return url;
  }
  return {};
}

BundleSourceMap::BundleSourceMap(std::string bundlePath, std::shared_ptr<const std::string> source)
    : bundlePath_(std::move(bundlePath)), source_(std::move(source)) {}

void BundleSourceMap::load() {
  // Set before anything can fail, so a missing or broken map is not read again for each stack.
  loaded_ = true;
  if (!source_) return;
  const std::string url = sourceMappingURL(*source_);
  source_.reset();  // read once; the text is the script host's to keep or drop
  // A bundle that names no map is no problem to report, so problem_ stays empty.
  if (url.empty()) return;
  const fs::path bundleFolder = fs::path(bundlePath_).parent_path();
  sourcesFolder_ = bundleFolder;
  std::string error;
  std::optional<std::string> json;
  std::string where = "its source map";
  // Must come before the scheme test, which "data:" would also meet.
  if (url.rfind("data:", 0) == 0) {
    json = dataURLText(url, error);
  } else if (hasScheme(url) && url.rfind("file:", 0) != 0) {
    error = "is not a data: URL or a file beside the bundle";
  } else {
    std::string path = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
    const fs::path file = fs::path(path).is_absolute() ? fs::path(path) : bundleFolder / path;
    where = "its source map " + file.string();
    // Relative source names count from the map's own folder, which may differ from the bundle's.
    // For a data: URL the bundle's folder set above remains.
    sourcesFolder_ = file.parent_path();
    json = readMapFile(file, error);
  }
  if (json) {
    map_ = SourceMap::parse(*json, error);
    if (!map_) error = "cannot be used: " + error;
  }
  if (!map_) problem_ = "the stacks of " + bundlePath_ + " are not mapped: " + where + " " + error;
}

std::optional<std::string> BundleSourceMap::mapped(std::uint32_t line, std::uint32_t column) {
  SourceMap::Miss miss;
  // Requires a parsed map; the caller returns early without one.
  const auto location = map_->find(line, column, &miss);
  if (!location) {
    // A position the map merely leaves out is ordinary and goes unreported; only one naming an
    // unusable source is noted, and it never replaces an earlier problem.
    if (miss == SourceMap::Miss::outsideSources && problem_.empty())
      problem_ = "a stack of " + bundlePath_ +
                 " is not fully mapped: its source map points outside its sources";
    return std::nullopt;
  }
  std::string source = location->source;
  // With the map in /app/dist, "../src/a.ts" becomes "/app/src/a.ts". The path is tidied as text
  // only, without touching the disk.
  if (!hasScheme(source) && !fs::path(source).is_absolute())
    source = (sourcesFolder_ / source).lexically_normal().string();
  return source + ":" + std::to_string(location->line) + ":" + std::to_string(location->column);
}

std::string BundleSourceMap::map(const std::string& text) {
  const std::string prefix = bundlePath_ + ":";
  // An empty path would make the prefix a bare colon, matching all over the text. Testing for the
  // prefix before load also spares reading the map for texts that never mention the bundle.
  if (bundlePath_.empty() || text.find(prefix) == std::string::npos) return text;
  if (!loaded_) load();
  if (!map_) return text;
  std::string out;
  // Marks how much of the text is already in the output. A position that is not replaced leaves it
  // alone, so the next append carries that stretch over unchanged.
  std::size_t copied = 0;
  for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
    std::size_t p = at + prefix.size();
    const std::size_t lineStart = p;
    while (p < text.size() && isDigit(text[p]) && p - lineStart < 10) ++p;
    const std::size_t lineEnd = p;
    if (lineEnd == lineStart || p >= text.size() || text[p] != ':') {
      at = p;
      continue;
    }
    const std::size_t columnStart = ++p;
    while (p < text.size() && isDigit(text[p]) && p - columnStart < 10) ++p;
    if (p == columnStart) {
      at = p;
      continue;
    }
    // At most ten digits are taken, which stoull can hold; values beyond 32 bits are capped, so
    // 9999999999 becomes 4294967295.
    const auto number = [&](std::size_t from, std::size_t to) {
      return static_cast<std::uint32_t>(
          std::min<unsigned long long>(std::stoull(text.substr(from, to - from)), 0xFFFFFFFFu));
    };
    if (auto location = mapped(number(lineStart, lineEnd), number(columnStart, p))) {
      out.append(text, copied, at - copied);
      out += *location;
      copied = p;
    }
    at = p;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

std::string BundleSourceMap::takeProblem() {
  // At most one problem is handed out in the object's lifetime, even if another could be noted
  // later.
  if (problemTaken_ || problem_.empty()) return {};
  problemTaken_ = true;
  return problem_;
}

}  // namespace orvanta
