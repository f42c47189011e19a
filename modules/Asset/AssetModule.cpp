#include "modules/Asset/AssetModule.h"

#include <sys/stat.h>

#include "Foundation/FileConfinement.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"

namespace orvanta {

namespace {

class AssetInvalidNameException : public Exception {
 public:
  std::string reason() const override { return "An asset name must be a non-empty relative name"; }
};

class AssetOutsidePackageException : public Exception {
 public:
  std::string reason() const override { return "The asset name leads outside the app package"; }
};

class AssetNotFoundException : public Exception {
 public:
  std::string reason() const override { return "No such asset in the app package"; }
};

}  // namespace

ModuleDefinition AssetModule::definition() {
  ModuleDefinition d;
  d.scriptName("Asset");
  d.asyncFunction("resolve", [](std::string name) { return resolve(name); }).queue(queue_);
  return d;
}

std::string AssetModule::resolve(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) throw AssetInvalidNameException();
  // A name is relative to the package; an absolute one is a way out, even if it happens to
  // point back in.
  if (name.front() == '/') throw AssetOutsidePackageException();
  const std::string package = NSBundle::mainBundle()->bundlePath();
  const FileConfinement confinement({package});
  const auto resolved = confinement.resolve(confinement.root(0).string() + "/" + name);
  switch (resolved.status) {
    case FileConfinement::Status::inside:
      break;
    case FileConfinement::Status::outside:
      throw AssetOutsidePackageException();
    case FileConfinement::Status::invalid:
      throw AssetInvalidNameException();
    case FileConfinement::Status::failed:
      throw AssetNotFoundException();
  }
  struct stat st {};
  if (!resolved.exists || ::stat(resolved.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw AssetNotFoundException();
  auto url = NSURL::fileURLWithPath(resolved.path.string());
  if (!url) throw AssetNotFoundException();
  return url->absoluteString();
}

}  // namespace orvanta
