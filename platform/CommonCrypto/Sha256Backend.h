#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The two SHA-256 implementations behind the derivation. Internal to CommonCrypto, its tests and
// its benchmark.
namespace commoncrypto::detail {

inline constexpr size_t kSha256BlockSize = 64;
inline constexpr size_t kSha256DigestSize = 32;

// A SHA-256 state or digest as the eight words h0..h7.
inline constexpr uint32_t kSha256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

struct Sha256Backend {
  // Absorbs `count` consecutive 64-byte blocks into `state`.
  void (*compress)(uint32_t state[8], const uint8_t* blocks, size_t count);
  // Computes one PBKDF2 output block T_i from the HMAC inner and outer key states. On entry `words`
  // is the inner hash of salt || INT(i); on return it is U_1 ^ ... ^ U_rounds. Each round past the
  // first costs exactly two compressions. `rounds` is at least 1. Every kRoundsBetweenStopChecks
  // rounds it asks `stop` (when given) and, if that says so, gives up: it returns false and
  // `words` holds nothing of the derivation.
  bool (*pbkdf2Block)(const uint32_t inner[8], const uint32_t outer[8], uint32_t words[8],
                      unsigned rounds, bool (*stop)());
};

// Often enough that a derivation given up stops within milliseconds; rarely enough to cost
// nothing measurable.
inline constexpr unsigned kRoundsBetweenStopChecks = 4096;

const Sha256Backend& portableBackend();
// Only to be used when shaExtensionsAvailable().
const Sha256Backend& shaExtensionsBackend();

// Compresses `block` into `state` `count` times back to back, the state never leaving registers:
// the latency bound that the PBKDF2 loop is measured against. Only when shaExtensionsAvailable().
void shaExtensionsChain(uint32_t state[8], const uint8_t block[64], uint64_t count);

// The shaExtensions source must not call these: an inline function emitted there would be
// compiled with SHA instructions, and the linker may keep that copy for every caller.
inline void storeBigEndian(const uint32_t* words, size_t count, uint8_t* bytes) {
  for (size_t i = 0; i < count; ++i) {
    // Built whole before the store so that the compiler sees one byte swap, not four byte writes
    // that might alias the next word.
    const uint32_t word = words[i];
    const uint8_t out[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                            static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    std::memcpy(bytes + 4 * i, out, sizeof out);
  }
}

}  // namespace commoncrypto::detail
