#pragma once
// Keeps paths inside a few root folders (the data container's documents and caches, the app
// package). A path is first tidied by name ("." and ".." go), then walked against the disk one
// component at a time: every symbolic link met on the way is read and its target walked in turn
// from the top, so it must land inside a root as well. The result names the real file with no
// link left in it, so it can be used as it is without anything being followed again.
//
// ".." is taken by name, not by the disk: "a/link/../b" is "a/b" whatever "link" points at. That
// can differ from what the kernel would open, never in a way that leaves the roots.

#include <filesystem>
#include <string>
#include <vector>

namespace orvanta {

class FileConfinement {
 public:
  enum class Status {
    inside,   // `path` is usable
    outside,  // the path, or a link on its way, leads out of every root
    invalid,  // not an absolute path, or it holds a NUL
    failed,   // the disk could not be asked (`error` holds the errno)
  };
  // What to do when the last component is itself a link: follow it (read, write, list) or take
  // the link as the thing named (delete, move, a destination that must not exist).
  enum class FinalLink { follow, keep };

  struct Resolution {
    Status status = Status::invalid;
    std::filesystem::path path;  // the resolved path, when inside
    bool exists = false;         // something (a link, when kept) is at `path`
    bool isRoot = false;         // `path` is one of the roots itself
    std::size_t root = 0;        // the index of the root `path` lies in
    int error = 0;               // when failed
  };

  // The roots are resolved once, here; one that does not exist is kept by name only and no path
  // resolves inside it.
  explicit FileConfinement(const std::vector<std::filesystem::path>& roots);

  // Whether every root exists.
  bool rootsExist() const;
  // The root's real path (its links resolved), as paths that resolve inside it begin.
  const std::filesystem::path& root(std::size_t index) const { return roots_.at(index).realPath; }

  Resolution resolve(const std::string& path, FinalLink finalLink = FinalLink::follow) const;

 private:
  struct Root {
    std::vector<std::string> given;  // the components as passed in, tidied by name
    std::vector<std::string> real;   // after realpath; empty when it did not resolve
    std::filesystem::path realPath;
    bool exists = false;
  };
  struct Match {
    std::size_t root;
    std::size_t skip;  // the components of the path that the root accounts for
  };
  bool findRoot(const std::vector<std::string>& components, Match& match) const;

  std::vector<Root> roots_;
};

}  // namespace orvanta
