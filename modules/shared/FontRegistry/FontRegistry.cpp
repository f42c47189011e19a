/*
 * Keeps one process-wide map from font family to file path, guarded by a mutex, and separately
 * tests font files with FreeType. The two parts don't call each other: registering stores the path
 * without opening the file, so a caller that wants a real font runs checkFontFile first. The check
 * uses no registry state and takes no registry lock.
 */
#include "modules/shared/FontRegistry/FontRegistry.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

#include "LazyLibrary/LazyLibrary.h"

namespace orvanta {

FontRegistry& FontRegistry::shared() {
  static FontRegistry registry;
  return registry;
}

void FontRegistry::registerFamily(const std::string& family, const std::string& path) {
  std::lock_guard lock(mutex_);
  families_.insert_or_assign(family, path);
}

bool FontRegistry::isRegistered(const std::string& family) const {
  std::lock_guard lock(mutex_);
  return families_.contains(family);
}

std::vector<std::string> FontRegistry::families() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  names.reserve(families_.size());
  for (const auto& [family, path] : families_) names.push_back(family);
  return names;
}

namespace {

struct FreeType {
  decltype(&FT_Init_FreeType) initFreeType;
  decltype(&FT_Done_FreeType) doneFreeType;
  decltype(&FT_New_Face) newFace;
  decltype(&FT_Done_Face) doneFace;
};

LazyLibrary<FreeType>& freeTypeLibrary() {
  // Never deleted, so the loaded function pointers outlast static destruction at exit.
  static auto* library =
      new LazyLibrary<FreeType>("libfreetype.so.6", [](LibraryLoader& load, FreeType& f) {
        load(f.initFreeType, "FT_Init_FreeType");
        load(f.doneFreeType, "FT_Done_FreeType");
        load(f.newFace, "FT_New_Face");
        load(f.doneFace, "FT_Done_Face");
      });
  return *library;
}

}  // namespace

void checkFontFile(const std::string& path) {
  const FreeType* freeType = nullptr;
  try {
    freeType = &freeTypeLibrary().get();
  } catch (const LibraryUnavailable&) {
    throw FontFileError::unavailable;
  }
  // With an error code passed, a failed lookup returns false instead of throwing filesystem_error,
  // so it too becomes notFound.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw FontFileError::notFound;
  // A library per check: checks are rare, and FreeType's library is not shareable across
  // threads without a lock of its own.
  FT_Library library = nullptr;
  if (freeType->initFreeType(&library) != 0) throw FontFileError::notAFont;
  FT_Face face = nullptr;
  const FT_Error error = freeType->newFace(library, path.c_str(), 0, &face);
  // A file that opens but has no glyphs is refused as well.
  const bool isFont = error == 0 && face->num_glyphs > 0;
  // A failed open leaves face null. An opened face is released first, because FT_Done_FreeType
  // destroys the library's remaining faces.
  if (face) freeType->doneFace(face);
  freeType->doneFreeType(library);
  if (!isFont) throw FontFileError::notAFont;
}

}  // namespace orvanta
