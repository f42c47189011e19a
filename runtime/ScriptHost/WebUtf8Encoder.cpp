// Text is mostly ASCII, so both sides take sixteen characters a step while they stay ASCII (with
// SSE2, which every x86-64 has; a 64-bit word of characters elsewhere), two-byte text also while a
// block holds no surrogate; only the block of sixteen that does not drops to one character at a
// time.

#include "ScriptHost/WebUtf8Encoder.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace orvanta::web {

namespace {

constexpr std::size_t kBlock = 16;

// The set bits of x. The compiler's builtin is a library call on processors it cannot assume
// have the instruction, slower than this.
unsigned bitCount(std::uint32_t x) {
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

// ---- one byte a character ----

bool asciiBlock(const std::uint8_t* p) {
#ifdef __SSE2__
  return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0;
#else
  std::uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  return ((a | b) & 0x8080808080808080ull) == 0;
#endif
}

// How many of the 16 bytes at p are 0x80 or above.
std::size_t highBytes(const std::uint8_t* p) {
#ifdef __SSE2__
  return bitCount(static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))));
#else
  std::size_t count = 0;
  for (std::size_t k = 0; k < kBlock; ++k) count += p[k] >> 7;
  return count;
#endif
}

std::size_t latin1Length(const std::uint8_t* p, std::size_t n) {
  std::size_t high = 0;
  std::size_t i = 0;
  // Four blocks a step, so that ASCII costs one test for 64 bytes.
#ifdef __SSE2__
  for (; i + 4 * kBlock <= n; i += 4 * kBlock) {
    const auto* v = reinterpret_cast<const __m128i*>(p + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    if (_mm_movemask_epi8(any) == 0) continue;
    for (std::size_t k = 0; k < 4; ++k) high += highBytes(p + i + k * kBlock);
  }
#endif
  for (; i + kBlock <= n; i += kBlock)
    if (!asciiBlock(p + i)) high += highBytes(p + i);
  for (; i < n; ++i) high += p[i] >> 7;
  return n + high;
}

std::size_t encodeLatin1(const std::uint8_t* p, std::size_t n, std::uint8_t* out,
                         std::size_t capacity, std::size_t& written) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n) {
    while (i + kBlock <= n && j + kBlock <= capacity && asciiBlock(p + i)) {
      std::memcpy(out + j, p + i, kBlock);
      i += kBlock;
      j += kBlock;
    }
    bool full = false;
    for (const std::size_t stop = std::min(n, i + kBlock); i < stop; ++i) {
      const std::uint8_t c = p[i];
      full = j + (c < 0x80 ? 1 : 2) > capacity;
      if (full) break;
      if (c < 0x80) {
        out[j++] = c;
      } else {
        out[j++] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        out[j++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
      }
    }
    if (full) break;
  }
  written = j;
  return i;
}

// ---- two bytes a character ----

bool asciiBlock(const JSChar* units) {
#ifdef __SSE2__
  const auto* v = reinterpret_cast<const __m128i*>(units);
  const __m128i any = _mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, _mm_set1_epi16(-0x80)),
                                           _mm_setzero_si128())) == 0xFFFF;
#else
  std::uint64_t any = 0;
  for (std::size_t k = 0; k < kBlock; k += 4) {
    std::uint64_t word;
    std::memcpy(&word, units + k, sizeof word);
    any |= word;
  }
  return (any & 0xFF80FF80FF80FF80ull) == 0;
#endif
}

void narrowBlock(const JSChar* units, std::uint8_t* out) {
#ifdef __SSE2__
  const auto* v = reinterpret_cast<const __m128i*>(units);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi16(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)));
#else
  for (std::size_t k = 0; k < kBlock; ++k) out[k] = static_cast<std::uint8_t>(units[k]);
#endif
}

// The code point at units[i] and how many units it takes; a lone surrogate is U+FFFD.
char32_t codePointAt(const JSChar* units, std::size_t length, std::size_t i,
                     std::size_t& consumed) {
  const char32_t c = units[i];
  consumed = 1;
  if (c < 0xD800 || c > 0xDFFF) return c;
  if (c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
    consumed = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
  }
  return 0xFFFD;
}

std::size_t utf8Size(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

void writeCodePoint(char32_t c, std::uint8_t* p) {
  if (c < 0x80) {
    p[0] = static_cast<std::uint8_t>(c);
  } else if (c < 0x800) {
    p[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
    p[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    p[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
    p[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    p[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  } else {
    p[0] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
    p[1] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
    p[2] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    p[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  }
}

// Whether the block holds no surrogate, and then the UTF-8 size of its sixteen units: text in a
// script other than Latin is mostly such blocks, ASCII and all.
bool bmpBlock(const JSChar* units, std::size_t& size) {
#ifdef __SSE2__
  const auto* v = reinterpret_cast<const __m128i*>(units);
  const __m128i zero = _mm_setzero_si128();
  unsigned extra = 0;
  int surrogates = 0;
  // Each test below gives two mask bits a unit.
  for (int k = 0; k < 2; ++k) {
    const __m128i u = _mm_loadu_si128(v + k);
    const __m128i top = _mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800)));
    const auto twoOrMore = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(-0x80)), zero)));
    const auto three = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(top, zero)));
    // The tests find the units below each bound; each unit not below one adds a byte.
    extra += 32 - bitCount(twoOrMore | (three << 16));
    surrogates |=
        _mm_movemask_epi8(_mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800))));
  }
  if (surrogates) return false;
  size = kBlock + extra / 2;
  return true;
#else
  std::size_t total = 0;
  for (std::size_t k = 0; k < kBlock; ++k) {
    if ((units[k] & 0xF800) == 0xD800) return false;
    total += utf8Size(units[k]);
  }
  size = total;
  return true;
#endif
}

// Writes a block that holds no surrogate, into room for three bytes a unit; returns the bytes.
std::size_t writeBmpBlock(const JSChar* units, std::uint8_t* out) {
  std::uint8_t* p = out;
  for (std::size_t k = 0; k < kBlock; ++k) {
    const char32_t c = units[k];
    writeCodePoint(c, p);
    p += utf8Size(c);
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t utf16Length(const JSChar* units, std::size_t n) {
  std::size_t size = 0;
  std::size_t i = 0;
  while (i < n) {
    while (i + kBlock <= n && asciiBlock(units + i)) {
      size += kBlock;
      i += kBlock;
    }
    std::size_t blockSize;
    if (i + kBlock <= n && bmpBlock(units + i, blockSize)) {
      size += blockSize;
      i += kBlock;
      continue;
    }
    // A pair that starts on the block's last unit is taken whole, so i may pass stop by one.
    for (const std::size_t stop = std::min(n, i + kBlock); i < stop;) {
      std::size_t consumed;
      size += utf8Size(codePointAt(units, n, i, consumed));
      i += consumed;
    }
  }
  return size;
}

std::size_t encodeUtf16(const JSChar* units, std::size_t n, std::uint8_t* out, std::size_t capacity,
                        std::size_t& written) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n) {
    while (i + kBlock <= n && j + kBlock <= capacity && asciiBlock(units + i)) {
      narrowBlock(units + i, out + j);
      i += kBlock;
      j += kBlock;
    }
    std::size_t blockSize;
    if (i + kBlock <= n && j + 3 * kBlock <= capacity && bmpBlock(units + i, blockSize)) {
      j += writeBmpBlock(units + i, out + j);
      i += kBlock;
      continue;
    }
    bool full = false;
    for (const std::size_t stop = std::min(n, i + kBlock); i < stop;) {
      std::size_t consumed;
      const char32_t c = codePointAt(units, n, i, consumed);
      const std::size_t size = utf8Size(c);
      full = j + size > capacity;
      if (full) break;
      writeCodePoint(c, out + j);
      j += size;
      i += consumed;
    }
    if (full) break;
  }
  written = j;
  return i;
}

}  // namespace

std::size_t utf8Length(const StringUnits& text) {
  if (text.latin1) return latin1Length(text.latin1, text.length);
  if (text.utf16) return utf16Length(text.utf16, text.length);
  return 0;
}

std::size_t encodeUtf8(const StringUnits& text, std::uint8_t* out, std::size_t capacity,
                       std::size_t& written) {
  written = 0;
  if (text.latin1) return encodeLatin1(text.latin1, text.length, out, capacity, written);
  if (text.utf16) return encodeUtf16(text.utf16, text.length, out, capacity, written);
  return 0;
}

std::string utf8String(const StringUnits& text) {
  std::string out(utf8Length(text), '\0');
  std::size_t written = 0;
  encodeUtf8(text, reinterpret_cast<std::uint8_t*>(out.data()), out.size(), written);
  return out;
}

}  // namespace orvanta::web
