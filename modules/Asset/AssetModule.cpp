/*
 * Turns a resource name into a file URL in stages: the name's form is checked first, then
 * FileConfinement resolves it against the bundle's path, and last the file system must show a
 * regular file there. The script's call runs the static resolve on queue_.
 */
#include "modules/Asset/AssetModule.h"

#include <sys/stat.h>

#include "Foundation/FileConfinement.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "ModuleBridge/ModuleErrors.h"

namespace orvanta {

namespace {

enum class AssetFailure { invalidName, outsidePackage, notFound };

constexpr ModuleErrorCase<AssetFailure> kAssetErrors[] = {
    {AssetFailure::invalidName, "INVALID_NAME", "An asset name must be a non-empty relative name"},
    {AssetFailure::outsidePackage, "OUTSIDE_PACKAGE",
     "The asset name leads outside the app package"},
    {AssetFailure::notFound, "NOT_FOUND", "No such asset in the app package"},
};
constexpr ModuleErrors assetError("ERR_ASSET", kAssetErrors);

}  // namespace

ModuleDefinition AssetModule::definition() {
  ModuleDefinition d;
  d.scriptName("Asset");
  d.asyncFunction("resolve", [](std::string name) { return resolve(name); }).queue(queue_);
  return d;
}

std::string AssetModule::resolve(const std::string& name) {
  // A NUL would end the path early at c_str(), so stat would look at a different file from the one
  // named.
  if (name.empty() || name.find('\0') != std::string::npos)
    throw assetError(AssetFailure::invalidName);
  // A name is relative to the package; an absolute one is a way out, even if it happens to
  // point back in.
  if (name.front() == '/') throw assetError(AssetFailure::outsidePackage);
  const std::string package = NSBundle::mainBundle()->bundlePath();
  const FileConfinement confinement({package});
  const auto resolved = confinement.resolve(confinement.root(0).string() + "/" + name);
  switch (resolved.status) {
    case FileConfinement::Status::inside:
      break;
    case FileConfinement::Status::outside:
      throw assetError(AssetFailure::outsidePackage);
    case FileConfinement::Status::invalid:
      throw assetError(AssetFailure::invalidName);
    // A path that cannot be resolved is reported like a missing file.
    case FileConfinement::Status::failed:
      throw assetError(AssetFailure::notFound);
  }
  struct stat st {};
  // Being inside the package is not enough: a folder such as "fonts" passes the confinement but
  // fails S_ISREG, and is reported as not found.
  if (!resolved.exists || ::stat(resolved.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw assetError(AssetFailure::notFound);
  auto url = NSURL::fileURLWithPath(resolved.path.string());
  if (!url) throw assetError(AssetFailure::notFound);
  return url->absoluteString();
}

}  // namespace orvanta
