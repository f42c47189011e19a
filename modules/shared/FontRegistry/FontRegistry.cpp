#include "modules/shared/FontRegistry/FontRegistry.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

#include "modules/shared/SharedLibrary/SharedLibrary.h"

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

struct FreeType::Functions {
  explicit Functions(const SharedLibrary& library)
      : initFreeType(library.function<decltype(FT_Init_FreeType)>("FT_Init_FreeType")),
        doneFreeType(library.function<decltype(FT_Done_FreeType)>("FT_Done_FreeType")),
        newFace(library.function<decltype(FT_New_Face)>("FT_New_Face")),
        doneFace(library.function<decltype(FT_Done_Face)>("FT_Done_Face")) {}
  decltype(&FT_Init_FreeType) initFreeType;
  decltype(&FT_Done_FreeType) doneFreeType;
  decltype(&FT_New_Face) newFace;
  decltype(&FT_Done_Face) doneFace;
};

FreeType::FreeType(std::initializer_list<const char*> names)
    : functions_(std::make_unique<Functions>(SharedLibrary(names))) {}

FreeType::~FreeType() = default;

const FreeType& FreeType::shared() {
  static const FreeType freeType;
  return freeType;
}

void FreeType::checkFontFile(const std::string& path) const {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw FontFileError::notFound;
  // A library per check: checks are rare, and FreeType's library is not shareable across
  // threads without a lock of its own.
  FT_Library library = nullptr;
  if (functions_->initFreeType(&library) != 0) throw FontFileError::notAFont;
  FT_Face face = nullptr;
  const FT_Error error = functions_->newFace(library, path.c_str(), 0, &face);
  const bool isFont = error == 0 && face->num_glyphs > 0;
  if (face) functions_->doneFace(face);
  functions_->doneFreeType(library);
  if (!isFont) throw FontFileError::notAFont;
}

void checkFontFile(const std::string& path) {
  const FreeType* freeType = nullptr;
  try {
    freeType = &FreeType::shared();
  } catch (const SharedLibrary::Unavailable&) {
    throw FontFileError::unavailable;
  }
  freeType->checkFontFile(path);
}

}  // namespace orvanta
