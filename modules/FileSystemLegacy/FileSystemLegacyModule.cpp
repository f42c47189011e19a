#include "modules/FileSystemLegacy/FileSystemLegacyModule.h"

#include <glib.h>

#include "Foundation/NSURL.h"

namespace orvanta {

namespace {

// GLib's file-URI parser refuses what does not name a local file: another scheme, a fragment,
// an escaped "/" or NUL. It would take a query as part of the file's name; a file URI for a name
// holding "?" escapes it, so a raw one is refused here, as is a host other than this machine.
std::optional<std::string> pathOfFileURI(const std::string& uri) {
  if (uri.find('?') != std::string::npos) return std::nullopt;
  gchar* host = nullptr;
  GError* error = nullptr;
  gchar* path = g_filename_from_uri(uri.c_str(), &host, &error);
  g_clear_error(&error);
  std::optional<std::string> result;
  if (path && (!host || std::string_view(host) == "localhost")) result = path;
  g_free(path);
  g_free(host);
  return result;
}

FileSystemCore::PathForm fileURIs() {
  FileSystemCore::PathForm form;
  form.toPath = pathOfFileURI;
  form.invalidReason = "Not a file:// URI inside a directory from getDirectories()";
  form.fromDirectory = [](const std::filesystem::path& directory) {
    auto url = NSURL::fileURLWithPath(directory.string());
    return url ? url->absoluteString() + "/" : std::string();
  };
  return form;
}

}  // namespace

FileSystemLegacyModule::FileSystemLegacyModule(std::weak_ptr<AppContext> appContext)
    : Module(std::move(appContext)), core_("FileSystemLegacy", fileURIs()) {}

ModuleDefinition FileSystemLegacyModule::definition() {
  return core_.definition();
}

}  // namespace orvanta
