#include "ScriptHost/JSHandles.h"

#include <algorithm>
#include <cstring>

#include "ScriptHost/JSStringUnits.h"
#include "ScriptHost/WebUtf8Encoder.h"

namespace orvanta {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Above U+FFFF a character becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top ten
// bits 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00. The caller must pass a valid code
// point.
void appendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

}  // namespace

// Malformed sequences (stray continuation bytes, overlong forms, surrogates, truncation) each
// become one U+FFFD and decoding resumes at the next byte.
// Plain ASCII, the common case, is handed over as it is: the engine keeps it as one byte a
// character, with no wide copy on the way.
JSString::JSString(std::string_view utf8) {
  // Subtracting 1 as unsigned makes NUL wrap to a huge value, so text with a NUL fails the test
  // and takes the UTF-16 path, which passes a length; a C string would end at the NUL.
  const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) - 1u < 0x7Fu; });
  if (ascii) {
    constexpr std::size_t kShort = 256;
    // Strictly less leaves room for the terminator: at most 255 bytes go through the stack buffer.
    if (utf8.size() < kShort) {
      char terminated[kShort];
      std::memcpy(terminated, utf8.data(), utf8.size());
      terminated[utf8.size()] = '\0';
      ref_ = JSStringCreateWithUTF8CString(terminated);
    } else {
      ref_ = JSStringCreateWithUTF8CString(std::string(utf8).c_str());
    }
    return;
  }
  const std::u16string wide = utf8ToUtf16(utf8);
  ref_ = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(wide.data()), wide.size());
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  appendUtf8AsUtf16(out, utf8);
  return out;
}

void appendUtf8AsUtf16(std::u16string& out, std::string_view utf8) {
  // Enough for the worst case: a byte of input gives at most one UTF-16 unit, and a four-byte
  // sequence gives two.
  out.reserve(out.size() + utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    std::size_t extra;
    char32_t c;
    // The smallest code point this length may encode; anything below is an overlong form. C0 80
    // decodes to 0, under 0x80, so its two bytes give one U+FFFD each.
    char32_t minimum;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07, minimum = 0x10000;
    } else {
      out.push_back(static_cast<char16_t>(kReplacement));
      ++i;
      continue;
    }
    // The sequence's continuation bytes must all be there.
    bool valid = i + extra < n;
    if (valid) {
      for (std::size_t k = 1; k <= extra; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        c = (c << 6) | (p[i + k] & 0x3F);
      }
    }
    if (!valid || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(static_cast<char16_t>(kReplacement));
      ++i;
      continue;
    }
    appendUtf16(out, c);
    i += extra + 1;
  }
}

std::string utf16ToUtf8(const JSChar* characters, std::size_t length) {
  return web::utf8String({nullptr, characters, length});
}

std::string JSString::utf8() const {
  // From the engine's own characters: a one-byte string is not widened first.
  return ref_ ? web::utf8String(stringUnits(ref_)) : std::string();
}

}  // namespace orvanta
