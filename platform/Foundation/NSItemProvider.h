#pragma once
// Hands over an item that another party holds (here: a file the person chose in a system
// picker), under the type identifiers it can be had as.
//
// A file representation is loaded as on the device: the file is copied into the app's temporary
// folder (NSTemporaryDirectory, inside its container) on a thread of the provider's own, the
// completion runs on that thread with the copy's URL, and the copy is deleted as soon as the
// completion returns, so a caller that needs the file longer copies or reads it inside the
// completion.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSObject.h"
#include "Foundation/NSProgress.h"
#include "Foundation/NSURL.h"

inline constexpr const char* NSItemProviderErrorDomain = "NSItemProviderErrorDomain";

class NSItemProvider : public NSObject {
 public:
  // Exactly one of the two is set.
  using FileRepresentationCompletion =
      std::function<void(const std::shared_ptr<NSURL>& url, const std::optional<NSError>& error)>;

  // A provider of the file at a file URL, offering it under the given type identifiers, the most
  // faithful first.
  NSItemProvider(std::shared_ptr<NSURL> fileURL, std::vector<std::string> typeIdentifiers);
  // A provider of the file under the one type that its contents show (see
  // UTType::typeOfContentsOfFile); under none when it cannot be read.
  static std::shared_ptr<NSItemProvider> initWithContentsOfURL(const std::shared_ptr<NSURL>& url);

  const std::vector<std::string>& registeredTypeIdentifiers() const { return typeIdentifiers_; }
  // True when a registered type conforms to the given one.
  bool hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const;

  // Starts loading the file as the given type (a registered type must conform to it) and returns
  // at once. The completion runs exactly once, on the load's own thread. Cancelling the returned
  // progress before the copy is complete ends the load: the completion then gets a cancellation
  // error (Cocoa domain, 3072) and no URL, and nothing is left behind.
  std::shared_ptr<NSProgress> loadFileRepresentationForTypeIdentifier(
      const std::string& typeIdentifier, FileRepresentationCompletion completion) const;

 private:
  std::shared_ptr<NSURL> fileURL_;
  std::vector<std::string> typeIdentifiers_;
};
