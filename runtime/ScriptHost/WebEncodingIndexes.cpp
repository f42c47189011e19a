#include "ScriptHost/WebEncodingIndexes.h"

#include <unicode/ucnv.h>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace orvanta::web::encoding {

namespace {

struct ConverterDeleter {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

Converter open(const char* name) {
  UErrorCode error = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &error));
  if (U_FAILURE(error)) return nullptr;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  return converter;
}

// The one code point `bytes` stand for in ICU's converter, or 0 when they stand for none or for
// more than one.
char32_t decodeOne(UConverter* converter, const char* bytes, int size) {
  if (!converter) return 0;
  ucnv_reset(converter);
  UChar out[4];
  UErrorCode error = U_ZERO_ERROR;
  const int length = ucnv_toUChars(converter, out, 4, bytes, size, &error);
  if (U_FAILURE(error) || length < 1) return 0;
  if (length == 1) return out[0];
  if (length == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF)
    return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (out[1] - 0xDC00);
  return 0;
}

// ISO-8859-16 is not in Debian's ICU data; its upper half, from the standard.
constexpr std::array<std::uint16_t, 96> kIso885916 = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218,
    0x00AB, 0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D,
    0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB,
    0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6,
    0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1,
    0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC,
    0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x015B,
    0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF};

struct SingleByte {
  const char* name;
  const char* icu;
};
constexpr SingleByte kSingleByte[] = {
    {"IBM866", "ibm-866_P100-1995"},       {"ISO-8859-2", "ibm-912_P100-1995"},
    {"ISO-8859-3", "ibm-913_P100-2000"},   {"ISO-8859-4", "ibm-914_P100-1995"},
    {"ISO-8859-5", "ibm-915_P100-1995"},   {"ISO-8859-6", "ibm-1089_P100-1995"},
    {"ISO-8859-7", "ibm-9005_X110-2007"},  {"ISO-8859-8", "ibm-5012_P100-1999"},
    {"ISO-8859-8-I", "ibm-5012_P100-1999"}, {"ISO-8859-10", "iso-8859_10-1998"},
    {"ISO-8859-13", "ibm-921_P100-1995"},  {"ISO-8859-14", "iso-8859_14-1998"},
    {"ISO-8859-15", "ibm-923_P100-1998"},  {"ISO-8859-16", nullptr},
    {"KOI8-R", "ibm-878_P100-1996"},       {"KOI8-U", "ibm-1168_P100-2002"},
    {"macintosh", "macos-0_2-10.2"},       {"windows-874", "windows-874-2000"},
    {"windows-1250", "ibm-5346_P100-1998"}, {"windows-1251", "ibm-5347_P100-1998"},
    {"windows-1252", "ibm-5348_P100-1997"}, {"windows-1253", "ibm-5349_P100-1998"},
    {"windows-1254", "ibm-5350_P100-1998"}, {"windows-1255", "ibm-9447_P100-2002"},
    {"windows-1256", "ibm-9448_X100-2005"}, {"windows-1257", "ibm-9449_P100-2002"},
    {"windows-1258", "ibm-5354_P100-1998"}, {"x-mac-cyrillic", "macos-7_3-10.2"},
};

Index makeSingleByte(const SingleByte& encoding) {
  Index index(128, 0);
  const std::string name = encoding.name;
  if (!encoding.icu) {
    for (std::size_t i = 0; i < 128; ++i) index[i] = i < 32 ? 0x80 + i : kIso885916[i - 32];
    return index;
  }
  Converter converter = open(encoding.icu);
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    index[b - 0x80] = decodeOne(converter.get(), &byte, 1);
  }
  // Where ICU's tables and the standard's part.
  if (name == "windows-874") {
    // ICU gives private-use code points for the bytes Thai leaves unassigned.
    for (int b : {0xDB, 0xDC, 0xDD, 0xDE, 0xFC, 0xFD, 0xFE, 0xFF}) index[b - 0x80] = 0;
  } else if (name == "windows-1253") {
    index[0xAA - 0x80] = 0;
  } else if (name == "windows-1255") {
    index[0xCA - 0x80] = 0x05BA;
  } else if (name == "KOI8-U") {
    // The standard's KOI8-U has KOI8-RU's two Belarusian letters.
    index[0xAE - 0x80] = 0x045E;
    index[0xBE - 0x80] = 0x040E;
  }
  return index;
}

// Builds a double-byte index: `bytesOf(pointer, buffer)` writes the bytes of a pointer in the
// converter's encoding and returns their count, 0 for a pointer the index leaves empty.
template <class BytesOf>
Index makeIndex(const char* converterName, std::size_t size, BytesOf bytesOf) {
  Index index(size, 0);
  Converter converter = open(converterName);
  char bytes[4];
  for (std::size_t pointer = 0; pointer < size; ++pointer) {
    const int count = bytesOf(static_cast<std::uint32_t>(pointer), bytes);
    if (count) index[pointer] = decodeOne(converter.get(), bytes, count);
  }
  return index;
}

}  // namespace

const Index* singleByteIndex(std::string_view name) {
  static const auto* indexes = [] {
    auto* all = new std::map<std::string, Index, std::less<>>();
    for (const auto& encoding : kSingleByte) all->emplace(encoding.name, makeSingleByte(encoding));
    return all;
  }();
  const auto found = indexes->find(name);
  return found == indexes->end() ? nullptr : &found->second;
}

const Index& gb18030Index() {
  static const Index index = makeIndex("gb18030", 23940, [](std::uint32_t pointer, char* out) {
    const std::uint32_t trail = pointer % 190;
    out[0] = static_cast<char>(pointer / 190 + 0x81);
    out[1] = static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41));
    return 2;
  });
  return index;
}

char32_t gb18030RangesCodePoint(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  if (pointer >= 189000) return 0x10000 + pointer - 189000;
  static const Converter converter = open("gb18030");
  static const Index ranges = [] {
    // The BMP part of the four-byte area, decoded by ICU as GB 18030 lays it out.
    Index all(39420, 0);
    for (std::uint32_t p = 0; p < all.size(); ++p) {
      const char bytes[4] = {static_cast<char>(p / 12600 + 0x81),
                             static_cast<char>(p / 1260 % 10 + 0x30),
                             static_cast<char>(p / 10 % 126 + 0x81),
                             static_cast<char>(p % 10 + 0x30)};
      all[p] = decodeOne(converter.get(), bytes, 4);
    }
    return all;
  }();
  return ranges[pointer];
}

const Index& big5Index() {
  static const Index index = [] {
    // HKSCS-2008, of which the standard's index is made; where ICU's HKSCS table gives a
    // private-use code point, which the standard's index has none of, Microsoft's Big5 table, and
    // nothing where that has none either (36 HKSCS characters the standard has and ICU lacks).
    Index hkscs = makeIndex("ibm-1375_P100-2008", 19782, [](std::uint32_t pointer, char* out) {
      const std::uint32_t trail = pointer % 157;
      out[0] = static_cast<char>(pointer / 157 + 0x81);
      out[1] = static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62));
      return 2;
    });
    const Index big5 = makeIndex("windows-950-2000", 19782, [](std::uint32_t pointer, char* out) {
      const std::uint32_t trail = pointer % 157;
      if (pointer / 157 + 0x81 < 0xA1) return 0;
      out[0] = static_cast<char>(pointer / 157 + 0x81);
      out[1] = static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62));
      return 2;
    });
    const auto privateUse = [](char32_t c) { return c >= 0xE000 && c <= 0xF8FF; };
    for (std::size_t p = 0; p < hkscs.size(); ++p) {
      if (!privateUse(hkscs[p])) continue;
      hkscs[p] = privateUse(big5[p]) ? 0 : big5[p];
    }
    return hkscs;
  }();
  return index;
}

const Index& jis0208Index() {
  // Shift_JIS bytes of each pointer, decoded by Microsoft's table (whose mappings the standard's
  // index follows); the user-defined rows stay empty, the Shift_JIS decoder maps them itself.
  static const Index index = makeIndex("ibm-943_P15A-2003", 11280, [](std::uint32_t pointer,
                                                                        char* out) {
    if (pointer >= 8836 && pointer <= 10715) return 0;
    const std::uint32_t lead = pointer / 188;
    const std::uint32_t trail = pointer % 188;
    out[0] = static_cast<char>(lead + (lead < 0x1F ? 0x81 : 0xC1));
    out[1] = static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41));
    return 2;
  });
  return index;
}

const Index& jis0212Index() {
  static const Index index = makeIndex("euc-jp-2007", 8836, [](std::uint32_t pointer, char* out) {
    out[0] = static_cast<char>(0x8F);
    out[1] = static_cast<char>(pointer / 94 + 0xA1);
    out[2] = static_cast<char>(pointer % 94 + 0xA1);
    return 3;
  });
  return index;
}

const Index& eucKrIndex() {
  static const Index index = makeIndex("windows-949-2000", 23750, [](std::uint32_t pointer,
                                                                       char* out) {
    out[0] = static_cast<char>(pointer / 190 + 0x81);
    out[1] = static_cast<char>(pointer % 190 + 0x41);
    return 2;
  });
  return index;
}

}  // namespace orvanta::web::encoding
