#pragma once
// The font families the script has registered, for the whole process as the platform's font
// manager keeps them, and the check that a file really is a font.

#include <initializer_list>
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

// FreeType, which only the font modules use: loaded by the first check rather than at launch.
class FreeType {
 public:
  // Loads FreeType by the names it may go by. Throws SharedLibrary::Unavailable.
  explicit FreeType(std::initializer_list<const char*> names = {"libfreetype.so.6"});
  ~FreeType();
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;

  // Loaded by the first call and kept; a call after a failed load tries again. Throws
  // SharedLibrary::Unavailable.
  static const FreeType& shared();

  // Opens the file's first face. Throws FontFileError when the file is missing, not a regular
  // file, or holds nothing FreeType reads as a font.
  void checkFontFile(const std::string& path) const;

 private:
  struct Functions;
  std::unique_ptr<Functions> functions_;
};

// The shared FreeType's check; FontFileError::unavailable when FreeType cannot be loaded.
void checkFontFile(const std::string& path);

}  // namespace orvanta
