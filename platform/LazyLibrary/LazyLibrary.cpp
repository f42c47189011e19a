#include "LazyLibrary/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace orvanta {

LibraryLoader::LibraryLoader(const char* soname) : soname_(soname) {
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    failure_ = soname_ + " cannot be loaded" + (why ? std::string(": ") + why : std::string());
  }
}

void* LibraryLoader::symbol(const char* name) {
  if (!handle_) return nullptr;
  // Functions of the libraries this one depends on are found through it as well.
  void* address = dlsym(handle_, name);
  if (!address && failure_.empty()) failure_ = soname_ + " has no function " + name;
  return address;
}

void reportLibraryUnavailable(std::once_flag& flag, const LibraryUnavailable& error) {
  std::call_once(flag, [&] { std::fprintf(stderr, "Orvanta: %s\n", error.what()); });
}

}  // namespace orvanta
