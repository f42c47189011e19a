#pragma once
// Zeroes memory that held a secret, in a way the compiler may not leave out. An empty range, whose
// pointer may be null, is left alone.

#include <cstddef>
#include <cstring>

namespace commoncrypto {

inline void secureWipe(void* data, std::size_t size) {
  if (size != 0) explicit_bzero(data, size);
}

}  // namespace commoncrypto
