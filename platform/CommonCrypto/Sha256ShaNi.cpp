// Built with -msha -msse4.1 and entered only after shaExtensionsAvailable(). Everything here stays
// file-local: an inline function from a shared header emitted in this file would carry SHA
// instructions, and the linker may keep that copy for callers on any CPU.
#include <immintrin.h>

#include "CommonCrypto/Sha256Backend.h"

namespace commoncrypto::detail {
namespace {

#define CC_ALWAYS_INLINE [[gnu::always_inline]] inline

alignas(16) constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The state in the lane order the SHA round instruction works on.
struct State {
  __m128i abef;
  __m128i cdgh;
};

CC_ALWAYS_INLINE State load(const uint32_t h[8]) {
  const __m128i dcba =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
  const __m128i efgh =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
  return {_mm_alignr_epi8(dcba, efgh, 8), _mm_blend_epi16(efgh, dcba, 0xF0)};
}

CC_ALWAYS_INLINE void store(State s, uint32_t h[8]) {
  const __m128i feba = _mm_shuffle_epi32(s.abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(s.cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), _mm_alignr_epi8(dchg, feba, 8));
}

CC_ALWAYS_INLINE __m128i loadBigEndian(const uint8_t* bytes) {
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), swap);
}

CC_ALWAYS_INLINE void fourRounds(State& s, __m128i message, int group) {
  const __m128i wk = _mm_add_epi32(
      message, _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group)));
  s.cdgh = _mm_sha256rnds2_epu32(s.cdgh, s.abef, wk);
  s.abef = _mm_sha256rnds2_epu32(s.abef, s.cdgh, _mm_shuffle_epi32(wk, 0x0E));
}

// One compression of the message words w0..w15, held four to a register.
CC_ALWAYS_INLINE void compressWords(State& s, __m128i m0, __m128i m1, __m128i m2, __m128i m3) {
  const State start = s;
  fourRounds(s, m0, 0);
  fourRounds(s, m1, 1);
  fourRounds(s, m2, 2);
  fourRounds(s, m3, 3);
#pragma GCC unroll 12
  for (int group = 4; group < 16; ++group) {
    const __m128i next = _mm_sha256msg2_epu32(
        _mm_add_epi32(_mm_sha256msg1_epu32(m0, m1), _mm_alignr_epi8(m3, m2, 4)), m3);
    m0 = m1;
    m1 = m2;
    m2 = m3;
    m3 = next;
    fourRounds(s, next, group);
  }
  s.abef = _mm_add_epi32(s.abef, start.abef);
  s.cdgh = _mm_add_epi32(s.cdgh, start.cdgh);
}

// Compresses a digest as a 32-byte message that follows one 64-byte block, as every HMAC of the
// loop does: the second half of the block is the fixed padding for a 768-bit message.
CC_ALWAYS_INLINE void compressDigest(State& s, __m128i d0, __m128i d1) {
  compressWords(s, d0, d1, _mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000u)),
                _mm_set_epi32(768, 0, 0, 0));
}

// The digest words h0..h3 and h4..h7 of a state, in message order.
CC_ALWAYS_INLINE void digestOf(State s, __m128i& d0, __m128i& d1) {
  d0 = _mm_shuffle_epi32(_mm_unpackhi_epi64(s.abef, s.cdgh), 0xB1);
  d1 = _mm_shuffle_epi32(_mm_unpacklo_epi64(s.abef, s.cdgh), 0xB1);
}

void compress(uint32_t state[8], const uint8_t* blocks, size_t count) {
  State s = load(state);
  for (size_t i = 0; i < count; ++i, blocks += kSha256BlockSize) {
    compressWords(s, loadBigEndian(blocks), loadBigEndian(blocks + 16), loadBigEndian(blocks + 32),
                  loadBigEndian(blocks + 48));
  }
  store(s, state);
}

bool pbkdf2Block(const uint32_t inner[8], const uint32_t outer[8], uint32_t words[8],
                 unsigned rounds, bool (*stop)()) {
  const State innerKey = load(inner);
  const State outerKey = load(outer);
  State u = outerKey;
  compressDigest(u, _mm_loadu_si128(reinterpret_cast<const __m128i*>(words)),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4)));
  State sum = u;
  // The check sits between runs of rounds, outside the loop the registers stay in.
  for (unsigned round = 1; round < rounds;) {
    const unsigned end =
        rounds - round > kRoundsBetweenStopChecks ? round + kRoundsBetweenStopChecks : rounds;
    for (; round < end; ++round) {
      __m128i d0, d1;
      State h = innerKey;
      digestOf(u, d0, d1);
      compressDigest(h, d0, d1);
      u = outerKey;
      digestOf(h, d0, d1);
      compressDigest(u, d0, d1);
      sum.abef = _mm_xor_si128(sum.abef, u.abef);
      sum.cdgh = _mm_xor_si128(sum.cdgh, u.cdgh);
    }
    if (round < rounds && stop && stop()) {
      std::memset(words, 0, 32);
      return false;
    }
  }
  store(sum, words);
  return true;
}

}  // namespace

const Sha256Backend& shaExtensionsBackend() {
  static constexpr Sha256Backend backend{compress, pbkdf2Block};
  return backend;
}

void shaExtensionsChain(uint32_t state[8], const uint8_t block[64], uint64_t count) {
  const __m128i m0 = loadBigEndian(block), m1 = loadBigEndian(block + 16),
                m2 = loadBigEndian(block + 32), m3 = loadBigEndian(block + 48);
  State s = load(state);
  for (uint64_t i = 0; i < count; ++i) compressWords(s, m0, m1, m2, m3);
  store(s, state);
}

}  // namespace commoncrypto::detail

#undef CC_ALWAYS_INLINE
