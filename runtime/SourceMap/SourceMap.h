#pragma once
// A decoded Source Map (version 3, the form bundlers write): for a position in the generated
// file, the position in the original source it came from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

class SourceMap {
 public:
  struct Location {
    std::string source;    // as the map names it, with its sourceRoot in front
    std::uint32_t line;    // from 1
    std::uint32_t column;  // from 1
  };
  // Why a position has no usable mapping.
  enum class Miss { unmapped, outsideSources };

  // Reads the map's JSON. Empty, with `error` set to a few words, when it is not a version 3 map
  // or its mappings cannot be decoded.
  static std::optional<SourceMap> parse(std::string_view json, std::string& error);

  // The original position of generated `line` and `column` (both from 1): the last mapping on
  // that line at or before the column.
  std::optional<Location> find(std::uint32_t line, std::uint32_t column,
                               Miss* miss = nullptr) const;

 private:
  struct Segment {
    std::uint32_t column;  // generated, from 0
    std::int32_t source;   // -1: a segment that maps to nothing
    std::uint32_t sourceLine;
    std::uint32_t sourceColumn;
  };
  std::vector<std::string> sources_;
  // Segments of every generated line, in column order; line i's are [lineStarts_[i],
  // lineStarts_[i + 1]).
  std::vector<Segment> segments_;
  std::vector<std::uint32_t> lineStarts_;
};

}  // namespace orvanta
