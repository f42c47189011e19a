/*
 * Ties the function table to libcrypto.so.3, looking up every listed function by its name.
 */
#include "ScriptHost/WebCryptoLibrary.h"

namespace orvanta::web {

LazyLibrary<WebCryptoFunctions>& webCryptoLibrary() {
  // Allocated and not deleted, so it outlives static destructors.
  static auto* library = new LazyLibrary<WebCryptoFunctions>(
      "libcrypto.so.3", [](LibraryLoader& load, WebCryptoFunctions& f) {
#define ORVANTA_WEBCRYPTO_LOAD(name) load(f.name, #name);
        ORVANTA_WEBCRYPTO_FUNCTIONS(ORVANTA_WEBCRYPTO_LOAD)
#undef ORVANTA_WEBCRYPTO_LOAD
      });
  return *library;
}

}  // namespace orvanta::web
