// The ceiling for PBKDF2-HMAC-SHA256 on one thread: each iteration is two SHA-256 compressions
// that depend on each other, so a back-to-back chain of compressions, halved, bounds it.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cstdint>
#include <cstring>

#include "CommonCrypto/Pbkdf2Kernel.h"
#include "CommonCrypto/Sha256Backend.h"

namespace {

constexpr uint64_t kChain = 2'000'000;
const uint8_t kBlock[64] = {0x61, 0x62, 0x63, 0x80};

void reportLimit(benchmark::State& state) {
  state.counters["pbkdf2_it_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kChain / 2, benchmark::Counter::kIsRate);
}

void BM_LimitShaExtensionsChain(benchmark::State& state) {
  if (!commoncrypto::shaExtensionsAvailable()) {
    state.SkipWithError("this CPU has no SHA extensions");
    return;
  }
  uint32_t h[8];
  std::memcpy(h, commoncrypto::detail::kSha256Initial, sizeof h);
  for (auto _ : state) {
    commoncrypto::detail::shaExtensionsChain(h, kBlock, kChain);
    benchmark::DoNotOptimize(h);
  }
  reportLimit(state);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// OpenSSL's own block function, through its only public entry.
void BM_LimitOpenSslBlockChain(benchmark::State& state) {
  SHA256_CTX context{};
  std::memcpy(context.h, commoncrypto::detail::kSha256Initial, sizeof context.h);
  for (auto _ : state) {
    for (uint64_t i = 0; i < kChain; ++i) SHA256_Transform(&context, kBlock);
    benchmark::DoNotOptimize(context.h);
  }
  reportLimit(state);
}
#pragma GCC diagnostic pop

BENCHMARK(BM_LimitShaExtensionsChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitOpenSslBlockChain)->Unit(benchmark::kMillisecond);

}  // namespace
