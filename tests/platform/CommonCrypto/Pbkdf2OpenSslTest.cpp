#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "CommonCrypto/Pbkdf2Kernel.h"
#include "Pbkdf2Paths.h"

namespace {

class Pbkdf2AgainstOpenSsl : public Pbkdf2PathTest {};

// Every password length from 0 to 200 crosses the 64-byte point where the key is hashed first, and
// every salt length from 0 to 100 crosses the padding boundaries of the first HMAC; output up to
// 100 bytes needs up to four blocks, the last one partial.
TEST_P(Pbkdf2AgainstOpenSsl, AgreesOnRandomInputs) {
  std::mt19937 random(20240611);
  auto between = [&](unsigned low, unsigned high) {
    return std::uniform_int_distribution<unsigned>(low, high)(random);
  };
  // Fixed buffers keep the pointers non-null when a length is zero.
  std::array<char, 200> password;
  std::array<uint8_t, 100> salt;
  for (unsigned n = 0; n <= 200; ++n) {
    for (char& c : password) c = static_cast<char>(between(0, 255));
    for (uint8_t& b : salt) b = static_cast<uint8_t>(between(0, 255));
    const size_t passwordLen = n;
    const size_t saltLen = n % 101;
    const unsigned rounds = between(1, 50);
    const size_t keyLen = between(1, 100);
    SCOPED_TRACE(testing::Message() << "password " << passwordLen << " salt " << saltLen
                                    << " rounds " << rounds << " key " << keyLen);

    std::vector<uint8_t> expected(keyLen), actual(keyLen);
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(passwordLen), salt.data(),
                                static_cast<int>(saltLen), static_cast<int>(rounds), EVP_sha256(),
                                static_cast<int>(keyLen), expected.data()),
              1);
    ASSERT_EQ(commoncrypto::pbkdf2HmacSha256(GetParam(), password.data(), passwordLen, salt.data(),
                                             saltLen, rounds, actual.data(), keyLen),
              kCCSuccess);
    EXPECT_EQ(actual, expected);
  }
}

INSTANTIATE_FOR_EVERY_PBKDF2_PATH(Pbkdf2AgainstOpenSsl);

}  // namespace
