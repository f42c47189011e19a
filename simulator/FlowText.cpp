#include "simulator/FlowText.h"

#include <glib.h>

#include <algorithm>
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

namespace {

// The text's characters in lower case; broken UTF-8 is taken byte by byte.
std::u32string foldedCharacters(const std::string& text) {
  std::u32string out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out.push_back(static_cast<unsigned char>(*p++));
      continue;
    }
    out.push_back(g_unichar_tolower(c));
    p = g_utf8_next_char(p);
  }
  return out;
}

std::size_t editDistance(const std::u32string& a, const std::u32string& b) {
  std::vector<std::size_t> previous(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j)
      row[j] = std::min(
          {previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    std::swap(previous, row);
  }
  return previous[b.size()];
}

}  // namespace

std::optional<std::string> nearestText(const std::string& text,
                                       const std::vector<std::string>& candidates) {
  // Texts on a screen are short; a long one is compared by its head, which keeps this cheap.
  constexpr std::size_t kCompared = 200;
  const std::u32string wanted = foldedCharacters(text).substr(0, kCompared);
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const auto& candidate : candidates) {
    const std::u32string other = foldedCharacters(candidate).substr(0, kCompared);
    const std::size_t distance = editDistance(wanted, other);
    if (candidate == text || distance * 2 > std::max(wanted.size(), other.size())) continue;
    if (!best || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace orvanta
