#pragma once

#include <cstddef>
#include <cstdint>

#include "CommonCrypto/CommonCryptor.h"

// The derivation behind CCKeyDerivationPBKDF with the SHA-256 implementation made selectable, so
// that tests and benchmarks can hold each path to the same results.
namespace commoncrypto {

enum class Pbkdf2Path {
  automatic,      // the SHA extensions where the CPU has them, otherwise portable
  shaExtensions,  // x86 SHA instructions
  portable,       // OpenSSL's SHA-256 block function
};

// Whether this CPU can run the shaExtensions path. Probed once per process.
bool shaExtensionsAvailable();

// PBKDF2-HMAC-SHA256 with CCKeyDerivationPBKDF's parameter rules. Asking for shaExtensions on a
// CPU without them returns kCCParamError and writes nothing; the portable path, when the
// cryptography library cannot be loaded, kCCUnspecifiedError. `stop`, when given, is asked every
// few thousand rounds; once it says so the derivation gives up with kCCUnspecifiedError and the
// output zeroed.
CCCryptorStatus pbkdf2HmacSha256(Pbkdf2Path path, const char* password, size_t passwordLen,
                                 const uint8_t* salt, size_t saltLen, unsigned rounds,
                                 uint8_t* derivedKey, size_t derivedKeyLen,
                                 bool (*stop)() = nullptr);

}  // namespace commoncrypto
