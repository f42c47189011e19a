#include "simulator/FlowText.h"

#include <cstdio>

namespace orvanta {

std::string oneLine(const std::string& text, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (out.size() >= limit) {
      // Back to the start of a UTF-8 sequence, so the cut leaves no half character.
      while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
        out.pop_back();
      if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
      // Appended in place: GCC 12 at -O3 misreads `out + "..."` as an overlapping copy.
      out.append("...");
      return out;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  out.append(oneLine(text)).append("\"");
  return out;
}

}  // namespace orvanta
