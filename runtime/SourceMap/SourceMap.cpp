/*
 * Decodes a version 3 source map and answers which source position a generated one came from.
 * Parsing turns the mappings text into one flat list of segments, with lineStarts_ marking where
 * each generated line begins in it, and sorts each line by column. A lookup relies on that order
 * for its binary search. Positions are zero-based in the segments and one-based at the interface
 * of find.
 */
#include "SourceMap/SourceMap.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace orvanta {

namespace {

// Base64 digit values, -1 for characters outside the alphabet.
int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// One Base64 VLQ number at `at`: five value bits a digit, low bits first, the sixth bit saying
// another digit follows, and the lowest bit of the result the sign. False for a malformed or
// overlong number, which no 32-bit position needs.
bool readVLQ(std::string_view text, std::size_t& at, std::int64_t& value) {
  std::uint64_t result = 0;
  // Seven digits at most, with shifts from 0 to 30, so the 64-bit result cannot overflow.
  for (int shift = 0; shift <= 30; shift += 5) {
    if (at >= text.size()) return false;
    const int digit = base64Digit(text[at++]);
    if (digit < 0) return false;
    result |= static_cast<std::uint64_t>(digit & 31) << shift;
    if (!(digit & 32)) {
      // "D" is 3: the low bit is set and the rest is 1, giving -1. "gB" is 32 then 1: the first
      // adds 0 and says go on, the second adds 1 << 5 = 32, and halving gives 16.
      const auto magnitude = static_cast<std::int64_t>(result >> 1);
      value = (result & 1) ? -magnitude : magnitude;
      return true;
    }
  }
  return false;
}

bool fitsPosition(std::int64_t value) {
  return value >= 0 && value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::optional<SourceMap> SourceMap::parse(std::string_view json, std::string& error) {
  // The last argument turns exceptions off; bad JSON comes back as a discarded value instead.
  const auto document = nlohmann::json::parse(json, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    error = "it is not valid JSON";
    return std::nullopt;
  }
  const auto version = document.find("version");
  if (version == document.end() || *version != 3) {
    error = "it is not a version 3 source map";
    return std::nullopt;
  }
  if (document.contains("sections")) {
    error = "index maps (with \"sections\") are not read";
    return std::nullopt;
  }
  const auto sources = document.find("sources");
  const auto mappings = document.find("mappings");
  if (sources == document.end() || !sources->is_array() || mappings == document.end() ||
      !mappings->is_string()) {
    error = "it has no \"sources\" list or \"mappings\" text";
    return std::nullopt;
  }
  std::string root;
  if (const auto r = document.find("sourceRoot"); r != document.end() && r->is_string()) {
    root = r->get<std::string>();
    if (!root.empty() && root.back() != '/') root += '/';
  }
  SourceMap map;
  // An entry that is not a string still takes a place as an empty name, because the mappings refer
  // to sources by index.
  for (const auto& source : *sources)
    map.sources_.push_back(source.is_string() ? root + source.get<std::string>() : std::string());

  const std::string& text = mappings->get_ref<const std::string&>();
  // Every field but the generated column carries on from the previous segment, across lines.
  std::int64_t source = 0, sourceLine = 0, sourceColumn = 0, name = 0;
  std::int64_t column = 0;
  // Entry n holds the index of the first segment of zero-based line n, and a closing entry follows
  // the last line. "AAAA;AACA" gives 0, 1, 2, so each line lies between two neighbouring entries,
  // even an empty one.
  map.lineStarts_.push_back(0);
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ';') {
      ++at;
      column = 0;
      map.lineStarts_.push_back(static_cast<std::uint32_t>(map.segments_.size()));
      continue;
    }
    if (c == ',') {
      ++at;
      continue;
    }
    std::int64_t fields[5];
    int count = 0;
    while (at < text.size() && text[at] != ',' && text[at] != ';') {
      // The count is tested first, so a sixth number is refused before it could be written past
      // the array.
      if (count == 5 || !readVLQ(text, at, fields[count++])) {
        error = "its mappings cannot be decoded";
        return std::nullopt;
      }
    }
    // A segment has one field (column only), four (with a source position) or five (with a name
    // too).
    if (count != 1 && count != 4 && count != 5) {
      error = "its mappings cannot be decoded";
      return std::nullopt;
    }
    column += fields[0];
    // Source -1 marks generated code that has no original.
    Segment segment{0, -1, 0, 0};
    if (count >= 4) {
      source += fields[1];
      sourceLine += fields[2];
      sourceColumn += fields[3];
      if (count == 5) name += fields[4];
      // Checked at every segment, so the running sums stay far from overflowing and the casts
      // below lose nothing.
      if (!fitsPosition(source) || !fitsPosition(sourceLine) || !fitsPosition(sourceColumn)) {
        error = "its mappings hold a negative position";
        return std::nullopt;
      }
      segment.source = static_cast<std::int32_t>(source);
      segment.sourceLine = static_cast<std::uint32_t>(sourceLine);
      segment.sourceColumn = static_cast<std::uint32_t>(sourceColumn);
    }
    if (!fitsPosition(column)) {
      error = "its mappings hold a negative position";
      return std::nullopt;
    }
    segment.column = static_cast<std::uint32_t>(column);
    map.segments_.push_back(segment);
  }
  map.lineStarts_.push_back(static_cast<std::uint32_t>(map.segments_.size()));
  // Bundlers write each line's segments in column order; sorting keeps a lookup right for the
  // few that do not.
  for (std::size_t i = 0; i + 1 < map.lineStarts_.size(); ++i)
    std::stable_sort(map.segments_.begin() + map.lineStarts_[i],
                     map.segments_.begin() + map.lineStarts_[i + 1],
                     [](const Segment& a, const Segment& b) { return a.column < b.column; });
  return map;
}

std::optional<SourceMap::Location> SourceMap::find(std::uint32_t line, std::uint32_t column,
                                                   Miss* miss) const {
  // Preset for the early returns, and left so on success; it has meaning only when nothing is
  // returned.
  if (miss) *miss = Miss::unmapped;
  if (line == 0 || line >= lineStarts_.size() || column == 0) return std::nullopt;
  const auto begin = segments_.begin() + lineStarts_[line - 1];
  const auto end = segments_.begin() + lineStarts_[line];
  const std::uint32_t wanted = column - 1;
  // Finds the first segment past the wanted column; the one before it covers the position. With
  // segments at 0, 8 and 20, column 11 looks for 10 and takes the one at 8.
  auto after = std::upper_bound(begin, end, wanted,
                                [](std::uint32_t c, const Segment& s) { return c < s.column; });
  if (after == begin) return std::nullopt;
  const Segment& segment = *(after - 1);
  if (segment.source < 0) return std::nullopt;
  // Parsing does not compare source indexes with the list, so the bound is checked here, before
  // the name is read.
  if (static_cast<std::size_t>(segment.source) >= sources_.size() ||
      sources_[segment.source].empty()) {
    if (miss) *miss = Miss::outsideSources;
    return std::nullopt;
  }
  return Location{sources_[segment.source], segment.sourceLine + 1, segment.sourceColumn + 1};
}

}  // namespace orvanta
