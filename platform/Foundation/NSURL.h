#pragma once
// URLs: parsed with GLib's URI parser; file URLs made from paths.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSObject.h"

// Resource-value keys; each value is an NSNumber.
inline constexpr const char* NSURLFileSizeKey = "NSURLFileSizeKey";
inline constexpr const char* NSURLIsRegularFileKey = "NSURLIsRegularFileKey";
inline constexpr const char* NSURLIsDirectoryKey = "NSURLIsDirectoryKey";
inline constexpr const char* NSURLIsSymbolicLinkKey = "NSURLIsSymbolicLinkKey";

class NSURL : public NSObject {
 public:
  // Parses an absolute URL from the whole text; null when the text is not one. Characters a URL
  // cannot hold as written (a NUL, a blank, a non-ASCII character) must be percent-escaped.
  static std::shared_ptr<NSURL> URLWithString(const std::string& text);
  // A file URL for an absolute path (a relative path is made absolute against the working folder).
  static std::shared_ptr<NSURL> fileURLWithPath(const std::string& path);

  const std::string& absoluteString() const { return text_; }
  // As written in the text: "HTTPS" stays upper case.
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  const std::optional<std::string>& user() const { return user_; }
  const std::optional<std::string>& password() const { return password_; }
  // Percent-decoded path.
  const std::string& path() const { return path_; }
  // The scheme compared without regard to case, as the platform does.
  bool isFileURL() const;

  // What the file system says of the item at a file URL, read afresh, for the keys asked that
  // apply to it. A final symbolic link is described itself, not followed: it is no regular file,
  // and its size is the link's own. A directory has no file size. Throws NSError (in the Cocoa
  // domain, for example 260 when nothing is there) when the item cannot be read or the URL is no
  // file URL. Unknown keys are left out.
  std::shared_ptr<NSDictionary> resourceValuesForKeys(const std::vector<std::string>& keys) const;

 private:
  std::string text_, scheme_, host_, path_;
  std::optional<std::string> user_, password_;
};
