#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "CommonCrypto/Pbkdf2Kernel.h"

// Runs a test once per derivation path; the SHA extensions path is skipped on CPUs without it.
class Pbkdf2PathTest : public ::testing::TestWithParam<commoncrypto::Pbkdf2Path> {
 protected:
  void SetUp() override {
    if (GetParam() == commoncrypto::Pbkdf2Path::shaExtensions &&
        !commoncrypto::shaExtensionsAvailable()) {
      GTEST_SKIP() << "this CPU has no SHA extensions";
    }
  }
};

inline const char* pbkdf2PathName(commoncrypto::Pbkdf2Path path) {
  switch (path) {
    case commoncrypto::Pbkdf2Path::automatic:
      return "automatic";
    case commoncrypto::Pbkdf2Path::shaExtensions:
      return "shaExtensions";
    case commoncrypto::Pbkdf2Path::portable:
      return "portable";
  }
  return "unknown";
}

namespace commoncrypto {
// Names the path in test names and failure messages instead of its bytes.
inline void PrintTo(Pbkdf2Path path, std::ostream* out) {
  *out << pbkdf2PathName(path);
}
}  // namespace commoncrypto

#define INSTANTIATE_FOR_EVERY_PBKDF2_PATH(suite)                 \
  INSTANTIATE_TEST_SUITE_P(                                      \
      Paths, suite,                                              \
      ::testing::Values(commoncrypto::Pbkdf2Path::automatic,     \
                        commoncrypto::Pbkdf2Path::shaExtensions, \
                        commoncrypto::Pbkdf2Path::portable),     \
      [](const auto& info) { return std::string(pbkdf2PathName(info.param)); })
