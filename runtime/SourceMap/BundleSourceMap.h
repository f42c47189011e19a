#pragma once
// A bundle's source map, as the bundle's last `//# sourceMappingURL=` comment names it (a `data:`
// URL or a file beside the bundle), read the first time a printed stack needs it: a launch never
// looks for it. Not thread-safe; the script host uses it on its JS thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "SourceMap/SourceMap.h"

namespace orvanta {

class BundleSourceMap {
 public:
  // `source` is the bundle's text, shared with whoever read it; `bundlePath` the name its stack
  // frames carry.
  BundleSourceMap(std::string bundlePath, std::shared_ptr<const std::string> source);

  // `text` with every "BUNDLE:LINE:COLUMN" that the map covers written "SOURCE:LINE:COLUMN".
  // Positions it does not cover stay as they are.
  std::string map(const std::string& text);

  // Why the map could not be used, as one line, the first time there is something to say; empty
  // after that and when all went well.
  std::string takeProblem();

 private:
  void load();
  std::optional<std::string> mapped(std::uint32_t line, std::uint32_t column);

  std::string bundlePath_;
  std::shared_ptr<const std::string> source_;
  bool loaded_ = false;
  std::optional<SourceMap> map_;
  std::filesystem::path sourcesFolder_;  // where relative source names are relative to
  std::string problem_;
  bool problemTaken_ = false;
};

// The URL of the bundle's source map comment, or empty when it has none.
std::string sourceMappingURL(const std::string& source);

}  // namespace orvanta
