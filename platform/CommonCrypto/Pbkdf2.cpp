/*
 * Derives key bytes with PBKDF2-HMAC-SHA256 on a backend chosen at run time. The password is
 * reduced to two SHA-256 states, one for each HMAC pad, and the salt is absorbed once on top of
 * the inner one. Every output block copies that salted stream, adds its own block number and
 * passes the resulting inner hash to the backend, which runs the rounds. The words come back as
 * one block of output, and the last block is cut to the length asked for.
 */
#include <cstring>

#include "CommonCrypto/OpenSslLibrary.h"
#include "CommonCrypto/Pbkdf2Kernel.h"
#include "CommonCrypto/SecureWipe.h"
#include "CommonCrypto/Sha256Backend.h"
#include "CommonCrypto/Sha256Stream.h"

namespace commoncrypto {
namespace {

using detail::kSha256BlockSize;
using detail::kSha256DigestSize;
using detail::Sha256Backend;
using detail::Sha256Stream;

// The HMAC key after one block of key ^ ipad and key ^ opad: every HMAC of the derivation resumes
// from these, so the key itself is never hashed again.
struct HmacKeyStates {
  uint32_t inner[8];
  uint32_t outer[8];

  HmacKeyStates(const Sha256Backend& backend, const uint8_t* key, size_t keyLen) {
    uint8_t block[kSha256BlockSize] = {};
    // HMAC wants a key of exactly one block. A 65-byte key becomes its 32-byte digest followed by
    // 32 zeros, a 64-byte key is used as it is, and an empty one leaves the block all zeros.
    if (keyLen > kSha256BlockSize) {
      uint32_t digest[8];
      Sha256Stream hashed(backend, detail::kSha256Initial, 0);
      hashed.update(key, keyLen);
      hashed.finish(digest);
      detail::storeBigEndian(digest, 8, block);
      secureWipe(digest, sizeof digest);
    } else if (keyLen > 0) {
      std::memcpy(block, key, keyLen);
    }
    absorbPadded(backend, block, 0x36, inner);
    absorbPadded(backend, block, 0x5c, outer);
    secureWipe(block, sizeof block);
  }
  HmacKeyStates(const HmacKeyStates&) = delete;
  HmacKeyStates& operator=(const HmacKeyStates&) = delete;
  ~HmacKeyStates() {
    secureWipe(inner, sizeof inner);
    secureWipe(outer, sizeof outer);
  }

 private:
  static void absorbPadded(const Sha256Backend& backend, const uint8_t key[kSha256BlockSize],
                           uint8_t pad, uint32_t state[8]) {
    uint8_t block[kSha256BlockSize];
    for (size_t i = 0; i < kSha256BlockSize; ++i) block[i] = key[i] ^ pad;
    // compress updates the state in place, so it has to start from the SHA-256 initial value.
    std::memcpy(state, detail::kSha256Initial, sizeof detail::kSha256Initial);
    backend.compress(state, block, 1);
    secureWipe(block, sizeof block);
  }
};

// Null when the path cannot run on this CPU.
const Sha256Backend* backendFor(Pbkdf2Path path) {
  switch (path) {
    case Pbkdf2Path::automatic:
      return shaExtensionsAvailable() ? &detail::shaExtensionsBackend()
                                      : &detail::portableBackend();
    case Pbkdf2Path::shaExtensions:
      return shaExtensionsAvailable() ? &detail::shaExtensionsBackend() : nullptr;
    case Pbkdf2Path::portable:
      return &detail::portableBackend();
  }
  // Reached only by a value that is none of the enumerators; the caller turns it into
  // kCCParamError.
  return nullptr;
}

}  // namespace

CCCryptorStatus pbkdf2HmacSha256(Pbkdf2Path path, const char* password, size_t passwordLen,
                                 const uint8_t* salt, size_t saltLen, unsigned rounds,
                                 uint8_t* derivedKey, size_t derivedKeyLen, bool (*stop)()) {
  if (password == nullptr || salt == nullptr || rounds == 0 || derivedKey == nullptr ||
      derivedKeyLen == 0) {
    return kCCParamError;
  }
  // The block index is a 32-bit counter, which bounds the output length.
  if ((derivedKeyLen - 1) / kSha256DigestSize >= UINT32_MAX) return kCCParamError;
  const Sha256Backend* backend = backendFor(path);
  if (backend == nullptr) return kCCParamError;
  // The portable path compresses with the cryptography library, loaded by its first use.
  if (backend == &detail::portableBackend() && !openSslLibrary().getOrReport())
    return kCCUnspecifiedError;

  const HmacKeyStates keys(*backend, reinterpret_cast<const uint8_t*>(password), passwordLen);
  // The salt's whole blocks are the same for every output block; absorb them once.
  Sha256Stream salted(*backend, keys.inner, kSha256BlockSize);
  // The stream already counts the 64-byte pad block, so its final length field covers the whole
  // inner message: a 16-byte salt and the 4-byte counter make 84 bytes, or 672 bits.
  salted.update(salt, saltLen);

  uint32_t words[8];
  uint8_t bytes[kSha256DigestSize];
  size_t written = 0;
  // Block numbers start at 1 and are hashed big-endian. The length check above keeps index from
  // wrapping to 0.
  for (uint32_t index = 1; written < derivedKeyLen; ++index) {
    const uint8_t counter[4] = {static_cast<uint8_t>(index >> 24),
                                static_cast<uint8_t>(index >> 16), static_cast<uint8_t>(index >> 8),
                                static_cast<uint8_t>(index)};
    // finish uses a stream up, so each block works on a copy and salted stays as it was.
    Sha256Stream first(salted);
    first.update(counter, sizeof counter);
    first.finish(words);
    // words goes in as the inner hash and comes out as the XOR of all rounds. On a stop, the
    // blocks already written are wiped too, so no partial key is left.
    if (!backend->pbkdf2Block(keys.inner, keys.outer, words, rounds, stop)) {
      secureWipe(words, sizeof words);
      secureWipe(derivedKey, derivedKeyLen);
      return kCCUnspecifiedError;
    }
    detail::storeBigEndian(words, 8, bytes);
    // For 40 bytes the first pass takes 32 and the second takes 8.
    const size_t take =
        derivedKeyLen - written < kSha256DigestSize ? derivedKeyLen - written : kSha256DigestSize;
    std::memcpy(derivedKey + written, bytes, take);
    written += take;
  }
  secureWipe(words, sizeof words);
  secureWipe(bytes, sizeof bytes);
  return kCCSuccess;
}

}  // namespace commoncrypto
