/*
 * Registers a font file under a family name once three checks have passed: the name, the file's
 * location and its content. loadFont runs requireFamily, fontPath and checkFontFile in that order
 * and touches the shared FontRegistry last, so a failed load registers nothing. Both functions use
 * one queue, which keeps their answers in the order of the calls.
 */
#include "modules/FontLoader/FontLoaderModule.h"

#include <algorithm>
#include <filesystem>

#include "Foundation/FileConfinement.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "ModuleBridge/Exception.h"
#include "ModuleBridge/ModuleErrors.h"
#include "modules/shared/FontRegistry/FontRegistry.h"

namespace orvanta {

namespace {

// Failures of the file or the font library; a bad family name or a file outside the allowed places
// is an ArgumentException instead.
enum class FontLoaderFailure { notFound, invalidFont, unavailable };

constexpr ModuleErrorCase<FontLoaderFailure> kFontLoaderErrors[] = {
    {FontLoaderFailure::notFound, "NOT_FOUND", "Font file not found"},
    {FontLoaderFailure::invalidFont, "INVALID_FONT", "The file is not a font"},
    {FontLoaderFailure::unavailable, "UNAVAILABLE",
     "Fonts cannot be checked: the font library cannot be loaded"},
};
constexpr ModuleErrors fontLoaderError("ERR_FONT_LOADER", kFontLoaderErrors);

constexpr std::size_t kMaxFamilyLength = 256;

void requireFamily(const std::string& family, const char* function) {
  // Works on bytes, not characters: those from 0x80 up pass, so UTF-8 names are accepted, and each
  // byte counts towards the limit of 256.
  const bool printable = std::none_of(family.begin(), family.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
  if (family.empty() || family.size() > kMaxFamilyLength || !printable)
    throw ArgumentException(std::string("FontLoader.") + function +
                            ": argument 1 must be a family name of 1 to 256 printable characters");
}

// The font's path, resolved through every link, when the URI is a local file URL inside the
// app package or the data container; the script reaches no other file through this module.
std::filesystem::path fontPath(const std::string& uri) {
  const auto url = NSURL::URLWithString(uri);
  if (!url || !url->isFileURL() || (!url->host().empty() && url->host() != "localhost") ||
      url->path().empty() || url->path().find('\0') != std::string::npos)
    throw ArgumentException(
        "FontLoader.loadFont: argument 2 must be a file URL; remote fonts are not loaded here");
  const FileConfinement roots(
      {NSFileManager::defaultManager().containerPath(), NSBundle::mainBundle()->bundlePath()});
  const auto resolution = roots.resolve(url->path());
  switch (resolution.status) {
    case FileConfinement::Status::inside:
      // Returns the resolved path rather than the one in the URI, so the file checked for
      // confinement is also the one that is read and registered.
      return resolution.path;
    case FileConfinement::Status::failed:
      throw fontLoaderError(FontLoaderFailure::notFound);
    case FileConfinement::Status::outside:
    case FileConfinement::Status::invalid:
      throw ArgumentException(
          "FontLoader.loadFont: argument 2 must name a file inside the app package or its data "
          "container");
  }
  // Reached only if status holds none of the listed values; without it the function could end with
  // no return.
  throw fontLoaderError(FontLoaderFailure::notFound);
}

}  // namespace

ModuleDefinition FontLoaderModule::definition() {
  ModuleDefinition d;
  d.scriptName("FontLoader");
  d.asyncFunction("loadFont", [](std::string family, std::string uri) {
     requireFamily(family, "loadFont");
     const auto path = fontPath(uri);
     try {
       // Reports failure by throwing a FontFileError value, which is translated here into this
       // module's coded errors.
       checkFontFile(path.string());
     } catch (FontFileError error) {
       switch (error) {
         case FontFileError::notFound:
           throw fontLoaderError(FontLoaderFailure::notFound);
         case FontFileError::notAFont:
           throw fontLoaderError(FontLoaderFailure::invalidFont);
         case FontFileError::unavailable:
           throw fontLoaderError(FontLoaderFailure::unavailable);
       }
     }
     FontRegistry::shared().registerFamily(family, path.string());
   }).queue(queue_);
  // On the same queue as loadFont, so it answers after every load asked for before it.
  d.asyncFunction("isLoaded", [](std::string family) {
     return FontRegistry::shared().isRegistered(family);
   }).queue(queue_);
  return d;
}

}  // namespace orvanta
