#include <cstring>

#include "CommonCrypto/OpenSslLibrary.h"
#include "CommonCrypto/SecureWipe.h"
#include "CommonCrypto/Sha256Backend.h"

// OpenSSL 3 keeps SHA256_Transform only as a deprecated export, yet it is the one public entry to
// its compression function on a state of the caller's choosing, which HMAC key states need.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace commoncrypto::detail {
namespace {

void compress(uint32_t state[8], const uint8_t* blocks, size_t count) {
  const auto transform = openssl().SHA256_Transform;
  SHA256_CTX context{};
  std::memcpy(context.h, state, sizeof context.h);
  for (size_t i = 0; i < count; ++i) transform(&context, blocks + i * kSha256BlockSize);
  std::memcpy(state, context.h, sizeof context.h);
  secureWipe(&context, sizeof context);
}

bool pbkdf2Block(const uint32_t inner[8], const uint32_t outer[8], uint32_t words[8],
                 unsigned rounds, bool (*stop)()) {
  // A 32-byte message after one 64-byte key block: 0x80, zeros, then 768 bits as the length.
  uint8_t block[kSha256BlockSize] = {};
  block[kSha256DigestSize] = 0x80;
  block[kSha256BlockSize - 2] = 0x03;
  const auto transform = openssl().SHA256_Transform;
  SHA256_CTX context{};
  uint32_t sum[8];

  storeBigEndian(words, 8, block);
  std::memcpy(context.h, outer, sizeof context.h);
  transform(&context, block);
  std::memcpy(sum, context.h, sizeof sum);
  bool stopped = false;
  for (unsigned round = 1; round < rounds && !stopped; ++round) {
    if (round % kRoundsBetweenStopChecks == 0 && stop && stop()) {
      stopped = true;
      break;
    }
    storeBigEndian(context.h, 8, block);
    std::memcpy(context.h, inner, sizeof context.h);
    transform(&context, block);
    storeBigEndian(context.h, 8, block);
    std::memcpy(context.h, outer, sizeof context.h);
    transform(&context, block);
    for (size_t i = 0; i < 8; ++i) sum[i] ^= context.h[i];
  }
  if (stopped)
    secureWipe(words, 8 * sizeof words[0]);
  else
    std::memcpy(words, sum, sizeof sum);
  secureWipe(sum, sizeof sum);
  secureWipe(block, sizeof block);
  secureWipe(&context, sizeof context);
  return !stopped;
}

}  // namespace

const Sha256Backend& portableBackend() {
  static constexpr Sha256Backend backend{compress, pbkdf2Block};
  return backend;
}

}  // namespace commoncrypto::detail

#pragma GCC diagnostic pop
