#include "ModuleBridge/SecretBytes.h"

#include <string.h>

namespace orvanta {

void wipeSecret(void* data, std::size_t size) {
  if (data && size) ::explicit_bzero(data, size);
}

}  // namespace orvanta
