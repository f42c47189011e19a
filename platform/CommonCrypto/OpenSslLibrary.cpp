/*
 * Fills the OpenSsl table from libcrypto through one never-deleted loader.
 */
#include "CommonCrypto/OpenSslLibrary.h"

namespace commoncrypto {

orvanta::LazyLibrary<OpenSsl>& openSslLibrary() {
  static auto* library = new orvanta::LazyLibrary<OpenSsl>(
      "libcrypto.so.3", [](orvanta::LibraryLoader& load, OpenSsl& f) {
// Slot and symbol share one name, so extending the header's list suffices.
#define ORVANTA_OPENSSL_LOAD(name) load(f.name, #name);
        ORVANTA_OPENSSL_FUNCTIONS(ORVANTA_OPENSSL_LOAD)
#undef ORVANTA_OPENSSL_LOAD
      });
  return *library;
}

}  // namespace commoncrypto
