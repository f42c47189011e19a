#pragma once
// A byte buffer for secrets: always a real allocation (so an empty secret still has a valid,
// non-null pointer), zero-filled, and wiped over its whole capacity with a wipe the optimiser
// cannot drop, on request and again when released.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "CommonCrypto/SecureWipe.h"

namespace orvanta {

class SecretBuffer {
 public:
  explicit SecretBuffer(std::size_t size)
      : size_(size), capacity_(size == 0 ? 1 : size), bytes_(new std::uint8_t[capacity_]()) {}
  SecretBuffer(const std::uint8_t* data, std::size_t size) : SecretBuffer(size) {
    if (size) std::memcpy(bytes_.get(), data, size);
  }
  ~SecretBuffer() { wipe(); }
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  void wipe() { commoncrypto::secureWipe(bytes_.get(), capacity_); }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  std::size_t capacity_;
  std::unique_ptr<std::uint8_t[]> bytes_;
};

}  // namespace orvanta
