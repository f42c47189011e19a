// The derivation on each path beside OpenSSL's, at the iteration count a user waits on and at one
// iteration, where the fixed cost of a call shows.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>

#include "CommonCrypto/CommonKeyDerivation.h"
#include "CommonCrypto/Pbkdf2Kernel.h"

namespace {

using commoncrypto::Pbkdf2Path;

// Each benchmark derives a 32-byte key per iteration from one fixed password and salt, then
// reports PBKDF2 rounds per second, so runs with different round counts can be compared. One body
// serves this library's three paths, picked by a captured argument, and a second does the same
// derivation through OpenSSL. The registrations at the end give every path both round counts.
constexpr unsigned kUserRounds = 1'000'000;
const char kPassword[] = "correct horse battery staple";
const uint8_t kSalt[16] = {0x9e, 0x1a, 0x4c, 0x2f, 0x70, 0x33, 0xd1, 0x08,
                           0xbb, 0x61, 0x5e, 0xa4, 0x17, 0xc9, 0x82, 0x3d};

// Called after the timing loop, when the iteration count is final. Five iterations of 1,000,000
// rounds in 2 s give 2,500,000 a second.
void reportRate(benchmark::State& state, unsigned rounds) {
  state.counters["pbkdf2_it_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * rounds, benchmark::Counter::kIsRate);
}

void BM_CCKeyDerivationPBKDF(benchmark::State& state, Pbkdf2Path path, unsigned rounds) {
  // Tested before the loop, so the forced path is not entered on a CPU that lacks the
  // instructions.
  if (path == Pbkdf2Path::shaExtensions && !commoncrypto::shaExtensionsAvailable()) {
    state.SkipWithError("this CPU has no SHA extensions");
    return;
  }
  uint8_t key[32];
  for (auto _ : state) {
    // The automatic case takes the CommonCrypto entry point, while a forced path calls the kernel
    // directly. The - 1 drops the terminating NUL, leaving 28 password bytes.
    const CCCryptorStatus status =
        path == Pbkdf2Path::automatic
            ? CCKeyDerivationPBKDF(kCCPBKDF2, kPassword, sizeof kPassword - 1, kSalt, sizeof kSalt,
                                   kCCPRFHmacAlgSHA256, rounds, key, sizeof key)
            : commoncrypto::pbkdf2HmacSha256(path, kPassword, sizeof kPassword - 1, kSalt,
                                             sizeof kSalt, rounds, key, sizeof key);
    if (status != kCCSuccess) state.SkipWithError("derivation failed");
    benchmark::DoNotOptimize(key);
    benchmark::ClobberMemory();
  }
  reportRate(state, rounds);
}

void BM_OpenSslPbkdf2(benchmark::State& state, unsigned rounds) {
  uint8_t key[32];
  for (auto _ : state) {
    // OpenSSL returns 1 for success, unlike the status compared with kCCSuccess above.
    if (PKCS5_PBKDF2_HMAC(kPassword, sizeof kPassword - 1, kSalt, sizeof kSalt,
                          static_cast<int>(rounds), EVP_sha256(), sizeof key, key) != 1) {
      state.SkipWithError("derivation failed");
    }
    benchmark::DoNotOptimize(key);
    benchmark::ClobberMemory();
  }
  reportRate(state, rounds);
}

BENCHMARK_CAPTURE(BM_CCKeyDerivationPBKDF, automatic_1M, Pbkdf2Path::automatic, kUserRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CCKeyDerivationPBKDF, shaExtensions_1M, Pbkdf2Path::shaExtensions, kUserRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CCKeyDerivationPBKDF, portable_1M, Pbkdf2Path::portable, kUserRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenSslPbkdf2, 1M, kUserRounds)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_CCKeyDerivationPBKDF, automatic_1, Pbkdf2Path::automatic, 1);
BENCHMARK_CAPTURE(BM_CCKeyDerivationPBKDF, shaExtensions_1, Pbkdf2Path::shaExtensions, 1);
BENCHMARK_CAPTURE(BM_CCKeyDerivationPBKDF, portable_1, Pbkdf2Path::portable, 1);
BENCHMARK_CAPTURE(BM_OpenSslPbkdf2, 1, 1);

}  // namespace
