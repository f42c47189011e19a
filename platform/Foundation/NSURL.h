#pragma once
// URLs: parsed with GLib's URI parser; file URLs made from paths.

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSObject.h"

class NSURL : public NSObject {
 public:
  // Parses an absolute URL; null when the text is not one.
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

 private:
  std::string text_, scheme_, host_, path_;
  std::optional<std::string> user_, password_;
};
