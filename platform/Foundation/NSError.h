/*
 * Describes a failure as a domain, a code and a map of strings, where the readable text sits under
 * one fixed key.
 */
#pragma once

#include <map>
#include <string>

inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";

struct NSError {
  std::string domain;
  long code = 0;
  std::map<std::string, std::string> userInfo;

  static NSError errorWithDomain(std::string domain, long code, std::string description) {
    return NSError{std::move(domain), code, {{NSLocalizedDescriptionKey, std::move(description)}}};
  }
  std::string localizedDescription() const {
    auto it = userInfo.find(NSLocalizedDescriptionKey);
    if (it != userInfo.end()) return it->second;
    /* An error built without a description still gets a text: domain NSPOSIXErrorDomain with code
       2 ends in "(NSPOSIXErrorDomain error 2.)". */
    return "The operation couldn't be completed. (" + domain + " error " + std::to_string(code) +
           ".)";
  }
};
