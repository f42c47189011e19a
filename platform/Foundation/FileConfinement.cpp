#include "Foundation/FileConfinement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace orvanta {

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

// The components of an absolute path, tidied by name: "" and "." go, ".." takes one back (never
// above the top).
std::vector<std::string> componentsOf(const std::string& absolute) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= absolute.size()) {
    std::size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    std::string part = absolute.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(std::move(part));
  }
  return out;
}

std::string join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string pathOf(const std::vector<std::string>& components, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "/" + components[i];
  return out.empty() ? "/" : out;
}

bool startsWith(const std::vector<std::string>& components,
                const std::vector<std::string>& prefix) {
  if (prefix.size() > components.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (components[i] != prefix[i]) return false;
  return true;
}

// The link's text, or empty with errno set.
std::string readLink(const std::string& path, int& error) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
      error = errno;
      return {};
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    if (buffer.size() >= PATH_MAX) {
      error = ENAMETOOLONG;
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

FileConfinement::FileConfinement(const std::vector<std::filesystem::path>& roots) {
  for (const auto& path : roots) {
    Root root;
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    root.given = componentsOf(ec ? path.string() : absolute);
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(absolute.c_str(), nullptr),
                                                     &std::free);
    struct stat st {};
    if (real && ::stat(real.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
      root.realPath = real.get();
      root.real = componentsOf(real.get());
      root.exists = true;
    } else {
      root.realPath = pathOf(root.given, root.given.size());
    }
    roots_.push_back(std::move(root));
  }
}

bool FileConfinement::rootsExist() const {
  for (const auto& root : roots_)
    if (!root.exists) return false;
  return !roots_.empty();
}

bool FileConfinement::findRoot(const std::vector<std::string>& components, Match& match) const {
  bool found = false;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    const Root& root = roots_[i];
    if (!root.exists) continue;
    // The root may be named by its real path or by the path it was given (which can run through
    // a link, as a data folder under a linked home does); the longest match wins.
    for (const auto* form : {&root.real, &root.given}) {
      if (startsWith(components, *form) && (!found || form->size() > match.skip)) {
        match = {i, form->size()};
        found = true;
      }
    }
  }
  return found;
}

FileConfinement::Resolution FileConfinement::resolve(const std::string& path,
                                                     FinalLink finalLink) const {
  Resolution result;
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return result;

  std::vector<std::string> components = componentsOf(path);
  int linksFollowed = 0;
  for (;;) {
    Match match{};
    if (!findRoot(components, match)) {
      result.status = Status::outside;
      return result;
    }
    result.root = match.root;
    std::string current = roots_[match.root].realPath.string();
    bool restart = false;
    for (std::size_t i = match.skip; i < components.size() && !restart; ++i) {
      const std::string next = join(current, components[i]);
      struct stat st {};
      if (::lstat(next.c_str(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) {
          result.status = Status::failed;
          result.error = error;
          return result;
        }
        // Nothing further exists, so there is no link left to follow: the rest is taken by name.
        std::string rest = next;
        for (std::size_t j = i + 1; j < components.size(); ++j) rest = join(rest, components[j]);
        result.status = Status::inside;
        result.path = rest;
        return result;
      }
      const bool last = i + 1 == components.size();
      if (S_ISLNK(st.st_mode) && (!last || finalLink == FinalLink::follow)) {
        if (++linksFollowed > kMaxLinks) {
          result.status = Status::failed;
          result.error = ELOOP;
          return result;
        }
        int error = 0;
        const std::string target = readLink(next, error);
        if (error == EINVAL) {
          // No longer a link: it was replaced since the lstat, so look at this component again.
          --i;
          continue;
        }
        if (error) {
          result.status = Status::failed;
          result.error = error;
          return result;
        }
        // `current` holds no link, so ".." in a relative target is exact when taken by name.
        std::vector<std::string> rebuilt =
            componentsOf(!target.empty() && target.front() == '/' ? target : join(current, target));
        rebuilt.insert(rebuilt.end(), components.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       components.end());
        components = std::move(rebuilt);
        restart = true;
        continue;
      }
      current = next;
    }
    if (restart) continue;
    result.status = Status::inside;
    result.path = current;
    result.exists = true;
    result.isRoot = match.skip == components.size();
    return result;
  }
}

}  // namespace orvanta
