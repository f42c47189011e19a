#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CommonCrypto/Pbkdf2Kernel.h"
#include "Pbkdf2Paths.h"

namespace {

struct Vector {
  std::string password;
  std::string salt;
  unsigned rounds;
  std::string expectedHex;
};

std::string hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

using namespace std::string_literals;

// Published PBKDF2-HMAC-SHA256 results: RFC 7914 section 11 first, then the widely used set that
// covers multi-block output, long inputs and embedded zero bytes.
const Vector kVectors[] = {
    {"passwd", "salt", 1,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    {"Password", "NaCl", 80000,
     "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
     "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
    {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
    {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    {"pass\0word"s, "sa\0lt"s, 4096, "89b69d0516f829893c696226650a8687"},
};

class Pbkdf2Vectors : public Pbkdf2PathTest {};

TEST_P(Pbkdf2Vectors, MatchPublishedResults) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.password + " / " + v.salt + " / " + std::to_string(v.rounds));
    std::vector<uint8_t> key(v.expectedHex.size() / 2);
    ASSERT_EQ(commoncrypto::pbkdf2HmacSha256(GetParam(), v.password.data(), v.password.size(),
                                             reinterpret_cast<const uint8_t*>(v.salt.data()),
                                             v.salt.size(), v.rounds, key.data(), key.size()),
              kCCSuccess);
    EXPECT_EQ(hex(key), v.expectedHex);
  }
}

// Asked between runs of rounds: a derivation told to stop gives up at the next ask, with nothing
// of the key left in the output; one never told to stop is unchanged by being asked.
int asked = 0;
bool stopOnThirdAsk() {
  return ++asked >= 3;
}
bool neverStop() {
  ++asked;
  return false;
}

TEST_P(Pbkdf2Vectors, GivesUpWhenAskedToStop) {
  std::vector<uint8_t> key(32, 0xAA);
  asked = 0;
  EXPECT_EQ(
      commoncrypto::pbkdf2HmacSha256(GetParam(), "pw", 2, reinterpret_cast<const uint8_t*>("s"), 1,
                                     2000000000u, key.data(), key.size(), &stopOnThirdAsk),
      kCCUnspecifiedError);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(key, std::vector<uint8_t>(32, 0));

  const Vector& v = kVectors[1];  // 80000 rounds: asked many times on the way
  std::vector<uint8_t> whole(v.expectedHex.size() / 2);
  asked = 0;
  ASSERT_EQ(
      commoncrypto::pbkdf2HmacSha256(GetParam(), v.password.data(), v.password.size(),
                                     reinterpret_cast<const uint8_t*>(v.salt.data()), v.salt.size(),
                                     v.rounds, whole.data(), whole.size(), &neverStop),
      kCCSuccess);
  EXPECT_GT(asked, 0);
  EXPECT_EQ(hex(whole), v.expectedHex);
}

INSTANTIATE_FOR_EVERY_PBKDF2_PATH(Pbkdf2Vectors);

}  // namespace
