#pragma once
// The font families the script has registered, for the whole process as the platform's font
// manager keeps them, and the check that a file really is a font.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvanta {

class FontRegistry {
 public:
  static FontRegistry& shared();

  // A family registered again now names the newer file.
  void registerFamily(const std::string& family, const std::string& path);
  bool isRegistered(const std::string& family) const;
  // In name order.
  std::vector<std::string> families() const;

 private:
  mutable std::mutex mutex_;  // guards families_
  std::map<std::string, std::string> families_;
};

enum class FontFileError { notFound, notAFont, unavailable };

// Opens the file's first face with FreeType, loaded by the first check rather than at launch.
// Throws FontFileError when the file is missing, not a regular file, holds nothing FreeType reads
// as a font, or FreeType cannot be loaded.
void checkFontFile(const std::string& path);

}  // namespace orvanta
