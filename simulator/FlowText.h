#pragma once
// Text from a flow as it appears in the shell's one-line messages and in the report: flows are
// written by people and may hold anything, but a message must stay one readable line.

#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// Control characters shown as escapes (\n, \t, \x1b) and text past `limit` bytes cut at a
// character boundary with "...".
std::string oneLine(const std::string& text, std::size_t limit = 120);
// oneLine(text) in double quotes.
std::string quoted(const std::string& text);

// The candidate closest to `text` by edit distance over characters, ignoring case, when it is
// close enough to be what was meant (at most half its characters differ); none otherwise.
std::optional<std::string> nearestText(const std::string& text,
                                       const std::vector<std::string>& candidates);

}  // namespace orvanta
