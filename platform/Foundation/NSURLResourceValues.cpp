/*
 * Answers resource-value queries about a file URL from a single lstat call. The scheme is checked
 * first, then the asked keys are filled from that one result, so the values describe the same
 * moment. Failures are thrown as NSError, with a Cocoa code chosen from errno.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "Foundation/NSError.h"
#include "Foundation/NSNumber.h"
#include "Foundation/NSURL.h"

namespace {

// The Cocoa file-reading error codes that callers test for.
constexpr long kNoSuchFile = 260;
constexpr long kNoPermission = 257;
constexpr long kUnknown = 256;
constexpr long kUnsupportedScheme = 262;

// ENOTDIR counts as missing too: "/a/file/x" cannot exist when "/a/file" is a regular file. The
// original errno stays readable at the end of the NSUnderlyingError text.
NSError readError(int error, const std::string& path) {
  const long code = error == ENOENT || error == ENOTDIR ? kNoSuchFile
                    : error == EACCES || error == EPERM ? kNoPermission
                                                        : kUnknown;
  NSError e = NSError::errorWithDomain(
      NSCocoaErrorDomain, code,
      code == kNoSuchFile ? "The file couldn't be opened because there is no such file."
                          : "The file couldn't be opened.");
  e.userInfo["NSFilePath"] = path;
  e.userInfo["NSUnderlyingError"] = std::string(NSPOSIXErrorDomain) + " " + std::to_string(error);
  return e;
}

}  // namespace

std::shared_ptr<NSDictionary> NSURL::resourceValuesForKeys(
    const std::vector<std::string>& keys) const {
  if (!isFileURL())
    throw NSError::errorWithDomain(NSCocoaErrorDomain, kUnsupportedScheme,
                                   "The file couldn't be opened because the URL is no file URL.");
  struct stat info {};
  // errno is passed by value, before building the error's strings can change it.
  if (::lstat(path_.c_str(), &info) != 0) throw readError(errno, path_);

  NSDictionary::Storage values;
  for (const auto& key : keys) {
    if (key == NSURLFileSizeKey) {
      // For a directory the key is absent from the result, not zero, so callers must handle a
      // missing entry.
      if (!S_ISDIR(info.st_mode))
        values[key] = NSNumber::numberWithLongLong(static_cast<std::int64_t>(info.st_size));
    } else if (key == NSURLIsRegularFileKey) {
      values[key] = NSNumber::numberWithBool(S_ISREG(info.st_mode));
    } else if (key == NSURLIsDirectoryKey) {
      values[key] = NSNumber::numberWithBool(S_ISDIR(info.st_mode));
    } else if (key == NSURLIsSymbolicLinkKey) {
      values[key] = NSNumber::numberWithBool(S_ISLNK(info.st_mode));
    }
  }
  return std::make_shared<NSDictionary>(std::move(values));
}
