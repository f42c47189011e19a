#pragma once
// Uniform types: identifiers for kinds of content ("public.jpeg"), arranged so that a concrete
// type conforms to the more general ones it is a kind of (a JPEG is an image, an image is data).
// Only the types that the shell's pickers meet are known.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class UTType {
 public:
  static const UTType& item();
  static const UTType& data();
  static const UTType& content();
  static const UTType& directory();
  static const UTType& folder();
  static const UTType& symbolicLink();
  static const UTType& image();
  static const UTType& jpeg();
  static const UTType& png();
  static const UTType& gif();
  static const UTType& tiff();
  static const UTType& webP();
  static const UTType& heif();
  static const UTType& heic();

  // The known type with this identifier, or none.
  static std::optional<UTType> typeWithIdentifier(const std::string& identifier);

  // What a file is, judged from what it holds and never from its name: one of the image types
  // above when its first bytes are that format's signature, `folder` for a directory, and `data`
  // for any other file. A symbolic link is judged by what it leads to. None when the path cannot
  // be read.
  static std::optional<UTType> typeOfContentsOfFile(const std::filesystem::path& path);

  // Every known type.
  static const std::vector<UTType>& allTypes();

  const std::string& identifier() const { return identifier_; }
  // True for the type itself and for every type it is a kind of.
  bool conformsToType(const UTType& other) const;
  bool operator==(const UTType& other) const { return identifier_ == other.identifier_; }

 private:
  UTType(std::string identifier, std::vector<std::string> parents)
      : identifier_(std::move(identifier)), parents_(std::move(parents)) {}
  static const std::vector<UTType>& all();

  std::string identifier_;
  std::vector<std::string> parents_;  // the types this one directly conforms to
};
