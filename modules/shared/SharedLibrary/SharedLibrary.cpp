/*
 * Loads a library by trying names in order, then looks up its functions by name.
 */
#include "modules/shared/SharedLibrary/SharedLibrary.h"

#include <dlfcn.h>

namespace orvanta {

SharedLibrary::SharedLibrary(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if ((handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL))) {
      name_ = name;
      return;
    }
  }
  throw Unavailable(std::string(names.size() ? *names.begin() : "a library") + " cannot be loaded");
}

void* SharedLibrary::symbol(const char* name) const {
  // Clears any earlier error, so the dlerror call after dlsym reports on this lookup alone.
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address || dlerror()) throw Unavailable(name_ + " has no function " + name);
  return address;
}

}  // namespace orvanta
