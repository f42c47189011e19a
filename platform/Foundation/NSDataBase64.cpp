/*
 * Converts bytes to Base64 text and back through GLib, copying each result into a C++ container
 * before GLib's buffer is freed.
 */
#include "Foundation/NSDataBase64.h"

#include <glib.h>

#include <cctype>

std::string NSDataBase64EncodedString(const std::vector<std::uint8_t>& bytes) {
  gchar* encoded = g_base64_encode(bytes.data(), bytes.size());
  std::string text = encoded;
  g_free(encoded);
  return text;
}

std::optional<std::vector<std::uint8_t>> NSDataFromBase64EncodedString(const std::string& text) {
  // GLib skips what is not Base64; the platform refuses it, and so does this.
  if (text.size() % 4 != 0) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    // "=" counts as padding only in the last place, or in the one before it when another "="
    // follows: "QQ==" and "QUI=" pass, "Q=Q=" is refused at its second character.
    const bool padding =
        c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
    if (!std::isalnum(c) && c != '+' && c != '/' && !padding) return std::nullopt;
  }
  gsize length = 0;
  guchar* decoded = g_base64_decode(text.c_str(), &length);
  std::vector<std::uint8_t> bytes(decoded, decoded + length);
  g_free(decoded);
  return bytes;
}
