#pragma once
// The Encoding standard's index tables, made from ICU's converters the first time an encoding
// needs one: Debian ships ICU, not the standard's own index files. Where ICU's tables and the
// standard's disagree, the standard's values are written in (WebEncodingIndexes.cpp says where).
// Each table maps a pointer to a code point, 0 where the standard has none.

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvanta::web::encoding {

using Index = std::vector<char32_t>;

// The 128 code points of bytes 0x80 to 0xFF of a single-byte encoding, by the standard's name
// ("IBM866", "windows-1252", ...); null for a name that is not one.
const Index* singleByteIndex(std::string_view name);

const Index& gb18030Index();  // pointers 0 to 23939
// The code point of a four-byte gb18030 pointer, 0 for none.
char32_t gb18030RangesCodePoint(std::uint32_t pointer);
const Index& big5Index();     // pointers 0 to 19781
const Index& jis0208Index();  // pointers 0 to 11279
const Index& jis0212Index();  // pointers 0 to 8835
const Index& eucKrIndex();    // pointers 0 to 23749

}  // namespace orvanta::web::encoding
