#pragma once

#include <stddef.h>
#include <stdint.h>

#include "CommonCrypto/CommonCryptor.h"

typedef uint32_t CCPBKDFAlgorithm;

enum {
  kCCPBKDF2 = 2,
};

typedef uint32_t CCPseudoRandomAlgorithm;

// Only SHA-256 is implemented; SHA-1 is named so that callers asking for it get kCCParamError
// rather than a compile error.
enum {
  kCCPRFHmacAlgSHA1 = 1,
  kCCPRFHmacAlgSHA256 = 3,
};

#ifdef __cplusplus
extern "C" {
#endif

// PBKDF2 (RFC 8018) with HMAC-SHA256. Returns kCCParamError, writing nothing, for an algorithm
// other than kCCPBKDF2, a pseudo-random function other than kCCPRFHmacAlgSHA256, a null password
// or salt pointer, zero rounds, or a null or empty output. A non-null pointer with length zero is
// a valid empty password or salt.
int CCKeyDerivationPBKDF(CCPBKDFAlgorithm algorithm, const char* password, size_t passwordLen,
                         const uint8_t* salt, size_t saltLen, CCPseudoRandomAlgorithm prf,
                         unsigned rounds, uint8_t* derivedKey, size_t derivedKeyLen);

#ifdef __cplusplus
}
#endif
