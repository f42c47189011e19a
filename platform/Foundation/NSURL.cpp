#include "Foundation/NSURL.h"

#include <glib.h>

#include <filesystem>
#include <string_view>

namespace {

std::string orEmpty(const char* s) {
  return s ? s : "";
}

// Only what a URL may hold as it is written: the unreserved and reserved characters, and '%'
// before two hex digits. Anything else (a NUL, a blank or another control, a quote, a brace, a
// byte of a non-ASCII character) must arrive percent-escaped, or the text is no URL: the
// platform's parser refuses such text too, and GLib's would read some of it (a blank in a host)
// or stop at a NUL and parse only the text before it.
bool holdsOnlyURLCharacters(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (g_ascii_isalnum(c)) continue;
    if (c == '%') {
      if (i + 2 >= text.size() || !g_ascii_isxdigit(text[i + 1]) ||
          !g_ascii_isxdigit(text[i + 2]))
        return false;
      i += 2;
      continue;
    }
    if (std::string_view("-._~:/?#[]@!$&'()*+,;=").find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& text) {
  if (!holdsOnlyURLCharacters(text)) return nullptr;
  GError* error = nullptr;
  GUri* uri =
      g_uri_parse(text.c_str(),
                  static_cast<GUriFlags>(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED_QUERY |
                                         G_URI_FLAGS_ENCODED_FRAGMENT),
                  &error);
  if (!uri) {
    g_clear_error(&error);
    return nullptr;
  }
  auto url = std::make_shared<NSURL>();
  url->text_ = text;
  // GLib lower-cases the scheme; the platform keeps it as written, and callers that compare it
  // case-sensitively rely on that.
  url->scheme_ = text.substr(0, text.find(':'));
  url->host_ = orEmpty(g_uri_get_host(uri));
  url->path_ = orEmpty(g_uri_get_path(uri));
  if (const char* user = g_uri_get_user(uri)) url->user_ = user;
  if (const char* password = g_uri_get_password(uri)) url->password_ = password;
  g_uri_unref(uri);
  return url;
}

bool NSURL::isFileURL() const {
  return g_ascii_strcasecmp(scheme_.c_str(), "file") == 0;
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path) {
  std::error_code ec;
  // Normalising only edits the text: "/a/./b/../c" becomes "/a/c" with no link resolved.
  std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) absolute = path;
  GError* error = nullptr;
  gchar* text = g_filename_to_uri(absolute.c_str(), nullptr, &error);
  if (!text) {
    g_clear_error(&error);
    return nullptr;
  }
  auto url = std::make_shared<NSURL>();
  url->text_ = text;
  url->scheme_ = "file";
  url->path_ = absolute;
  g_free(text);
  return url;
}
