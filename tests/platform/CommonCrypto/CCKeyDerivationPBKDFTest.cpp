/*
 * Runs a table of parameter sets through CCKeyDerivationPBKDF and checks both the status and the
 * output buffer. Accepted rows are compared with OpenSSL's result for the same input, rejected
 * ones with the buffer's starting fill.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "CommonCrypto/CommonKeyDerivation.h"

namespace {

// One row of the table. The null flags replace only the pointer, while the lengths are passed as
// written, so a null pointer can be paired with any length. With the buffers used below,
// passwordLen may be at most 8, saltLen 4 and keyLen 32.
struct Call {
  const char* name;
  CCPBKDFAlgorithm algorithm;
  bool nullPassword;
  size_t passwordLen;
  bool nullSalt;
  size_t saltLen;
  CCPseudoRandomAlgorithm prf;
  unsigned rounds;
  bool nullKey;
  size_t keyLen;
  int expected;
};

// Length zero alone is accepted for password and salt, but a null pointer is refused even when its
// length is zero. An empty key is refused although its pointer is valid.
const Call kCalls[] = {
    {"valid", kCCPBKDF2, false, 8, false, 4, kCCPRFHmacAlgSHA256, 3, false, 32, kCCSuccess},
    {"empty password and salt", kCCPBKDF2, false, 0, false, 0, kCCPRFHmacAlgSHA256, 3, false, 32,
     kCCSuccess},
    {"other algorithm", 1, false, 8, false, 4, kCCPRFHmacAlgSHA256, 3, false, 32, kCCParamError},
    {"SHA-1", kCCPBKDF2, false, 8, false, 4, kCCPRFHmacAlgSHA1, 3, false, 32, kCCParamError},
    {"unknown prf", kCCPBKDF2, false, 8, false, 4, 99, 3, false, 32, kCCParamError},
    {"null password", kCCPBKDF2, true, 8, false, 4, kCCPRFHmacAlgSHA256, 3, false, 32,
     kCCParamError},
    {"null empty password", kCCPBKDF2, true, 0, false, 4, kCCPRFHmacAlgSHA256, 3, false, 32,
     kCCParamError},
    {"null salt", kCCPBKDF2, false, 8, true, 4, kCCPRFHmacAlgSHA256, 3, false, 32, kCCParamError},
    {"null empty salt", kCCPBKDF2, false, 8, true, 0, kCCPRFHmacAlgSHA256, 3, false, 32,
     kCCParamError},
    {"zero rounds", kCCPBKDF2, false, 8, false, 4, kCCPRFHmacAlgSHA256, 0, false, 32,
     kCCParamError},
    {"null key", kCCPBKDF2, false, 8, false, 4, kCCPRFHmacAlgSHA256, 3, true, 32, kCCParamError},
    {"empty key", kCCPBKDF2, false, 8, false, 4, kCCPRFHmacAlgSHA256, 3, false, 0, kCCParamError},
};

// A rejected call leaves the output as it was; an accepted one matches OpenSSL.
TEST(CCKeyDerivationPBKDF, ChecksParametersAsThePlatformDoes) {
  const char password[] = "password";
  const uint8_t salt[] = {'s', 'a', 'l', 't'};
  for (const Call& c : kCalls) {
    SCOPED_TRACE(c.name);
    // A nonzero fill shows up any write by a rejected call, even one that merely clears the
    // buffer.
    std::vector<uint8_t> key(32, 0xAA);
    const int status =
        CCKeyDerivationPBKDF(c.algorithm, c.nullPassword ? nullptr : password, c.passwordLen,
                             c.nullSalt ? nullptr : salt, c.saltLen, c.prf, c.rounds,
                             c.nullKey ? nullptr : key.data(), c.keyLen);
    EXPECT_EQ(status, c.expected);
    if (c.expected != kCCSuccess) {
      EXPECT_EQ(key, std::vector<uint8_t>(32, 0xAA));
      continue;
    }
    // Both accepted rows use SHA-256, which is why the digest below is fixed; an accepted row with
    // another prf would need its own.
    std::vector<uint8_t> expected(c.keyLen);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(password, static_cast<int>(c.passwordLen), salt,
                                static_cast<int>(c.saltLen), static_cast<int>(c.rounds),
                                EVP_sha256(), static_cast<int>(c.keyLen), expected.data()),
              1);
    EXPECT_EQ(key, expected);
  }
}

}  // namespace
