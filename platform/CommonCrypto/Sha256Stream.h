#pragma once

#include <cstddef>
#include <cstdint>

#include "CommonCrypto/Sha256Backend.h"

namespace commoncrypto::detail {

// Incremental SHA-256 on a chosen backend, able to resume from an intermediate state such as an
// HMAC key state. Copyable so that a state after a shared prefix can be reused. Wipes itself.
class Sha256Stream {
 public:
  // Resumes a hash whose `state` has absorbed `absorbed` bytes, a multiple of the block size.
  Sha256Stream(const Sha256Backend& backend, const uint32_t state[8], uint64_t absorbed);
  Sha256Stream(const Sha256Stream&) = default;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  ~Sha256Stream();

  void update(const uint8_t* data, size_t length);
  // Pads and writes the digest words. The stream must not be used afterwards.
  void finish(uint32_t digest[8]);

 private:
  const Sha256Backend* backend_;
  uint32_t state_[8];
  uint8_t buffer_[kSha256BlockSize];
  size_t buffered_ = 0;
  uint64_t length_;
};

}  // namespace commoncrypto::detail
