// Built on CPUs other than x86, which have no SHA extensions path.
#include <cstdlib>

#include "CommonCrypto/Pbkdf2Kernel.h"
#include "CommonCrypto/Sha256Backend.h"

namespace commoncrypto {

bool shaExtensionsAvailable() {
  return false;
}

namespace detail {

const Sha256Backend& shaExtensionsBackend() {
  return portableBackend();
}

void shaExtensionsChain(uint32_t*, const uint8_t*, uint64_t) {
  std::abort();
}

}  // namespace detail
}  // namespace commoncrypto
