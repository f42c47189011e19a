#pragma once
// Text from a flow as it appears in the shell's one-line messages and in the report: flows are
// written by people and may hold anything, but a message must stay one readable line.

#include <string>

namespace orvanta {

// Control characters shown as escapes (\n, \t, \x1b) and text past `limit` bytes cut at a
// character boundary with "...".
std::string oneLine(const std::string& text, std::size_t limit = 120);
// oneLine(text) in double quotes.
std::string quoted(const std::string& text);

}  // namespace orvanta
