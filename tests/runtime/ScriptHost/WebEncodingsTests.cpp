// TextDecoder for the Encoding standard's encodings other than UTF-8: labels, each legacy
// encoding on a few bytes, errors, fatal mode and streaming.

#include "WebGlobalsFixture.h"

namespace orvanta {
namespace {

// The constructor trims ASCII whitespace and ignores case before it looks a label up, so '
// ASCII\n' is found, but it does not forgive other spellings: 'latin1' is a label and 'latin-1' is
// not. The encoding property gives the name of the decoder chosen, which can be a wider one than
// was asked for, as when 'gb2312' reports gbk and 'latin1' reports windows-1252. Among the
// refused, 'replacement', 'iso-2022-kr' and 'hz-gb-2312' are labels in the standard, all for its
// replacement encoding, and must still throw a RangeError.
TEST_F(WebGlobalsTest, TextDecoderKnowsTheStandardsLabels) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const labels = [
      ['latin1', 'windows-1252'], ['  ASCII\n', 'windows-1252'], ['iso-8859-9', 'windows-1254'], ['tis-620', 'windows-874'],
      ['sjis', 'shift_jis'], ['gb2312', 'gbk'], ['GB18030', 'gb18030'], ['big5-hkscs', 'big5'], ['ks_c_5601-1987', 'euc-kr'],
      ['utf-16', 'utf-16le'], ['unicodefffe', 'utf-16be'], ['koi8', 'koi8-r'], ['x-mac-ukrainian', 'x-mac-cyrillic'],
      ['logical', 'iso-8859-8-i'], ['x-user-defined', 'x-user-defined'], ['csiso2022jp', 'iso-2022-jp'], ['utf8', 'utf-8'],
    ];
    for (const [label, name] of labels) same('label ' + show(label), new TextDecoder(label).encoding, name);
    for (const label of ['replacement', 'iso-2022-kr', 'hz-gb-2312', 'utf-7', 'latin-1', 'utf-32', '']) {
      throws('label ' + show(label) + ' is refused', () => new TextDecoder(label), 'RangeError');
    }
  )JS"));
}

// Rows favour bytes where a table or a formula is easy to get wrong. Windows-1252 passes 0x81
// through as U+0081, while windows-1253 has nothing at 0xAA and gives U+FFFD. In gb18030, 95 30 85
// 32 is pointer 20*12600 + 0 + 4*10 + 2 = 252042; less 189000 and plus 0x10000 that is U+1F642. 84
// 31 A4 39 is the last pointer below the gap, 39419 for U+FFFF, so the next one is an error. Big5
// 88 62 yields two code points, and Shift_JIS F0 40 starts the private use range at U+E000.
TEST_F(WebGlobalsTest, TextDecoderDecodesEachLegacyEncoding) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const cases = [
      // [label, bytes, text]
      ['windows-1252', [0x80, 0x81, 0x9F, 0xE9], '\u20ac\u0081\u0178\u00e9'],
      ['windows-1250', [0x8A, 0xB9], '\u0160\u0105'],
      ['windows-1251', [0xCF, 0xF0, 0xE8], '\u041f\u0440\u0438'],
      ['windows-1253', [0xE1, 0xAA], '\u03b1\ufffd'],
      ['windows-1255', [0xCA, 0xE0], '\u05ba\u05d0'],
      ['windows-1256', [0x81, 0xC7], '\u067e\u0627'],
      ['windows-1257', [0xE0, 0xA1], '\u0105\ufffd'],
      ['windows-1258', [0xD2, 0x80], '\u0309\u20ac'],
      ['windows-874', [0xA1, 0xDB], '\u0e01\ufffd'],
      ['ibm866', [0x80, 0xAF, 0xFF], '\u0410\u043f\u00a0'],
      ['iso-8859-2', [0xA1, 0xB1], '\u0104\u0105'],
      ['iso-8859-3', [0xA1, 0xA5], '\u0126\ufffd'],
      ['iso-8859-4', [0xA1], '\u0104'],
      ['iso-8859-5', [0xB0, 0xF1], '\u0410\u0451'],
      ['iso-8859-6', [0xC7, 0xA1], '\u0627\ufffd'],
      ['iso-8859-7', [0xE1, 0xA4], '\u03b1\u20ac'],
      ['iso-8859-8', [0xE0, 0xFD], '\u05d0\u200e'],
      ['iso-8859-8-i', [0xE0], '\u05d0'],
      ['iso-8859-10', [0xA1, 0xFF], '\u0104\u0138'],
      ['iso-8859-13', [0xFF], '\u2019'],
      ['iso-8859-14', [0xA1, 0xFF], '\u1e02\u00ff'],
      ['iso-8859-15', [0xA4, 0xBE], '\u20ac\u0178'],
      ['iso-8859-16', [0xA1, 0xAA, 0xFE], '\u0104\u0218\u021b'],
      ['koi8-r', [0xC1, 0xF1], '\u0430\u042f'],
      ['koi8-u', [0xA4, 0xAE, 0xBE], '\u0454\u045e\u040e'],
      ['macintosh', [0x80, 0xDB, 0xF0], '\u00c4\u20ac\uf8ff'],
      ['x-mac-cyrillic', [0x80, 0xFF], '\u0410\u20ac'],
      ['x-user-defined', [0x61, 0x80, 0xFF], 'a\uf780\uf7ff'],
      ['gbk', [0xC4, 0xE3, 0xBA, 0xC3, 0x80], '\u4f60\u597d\u20ac'],
      ['gb18030', [0x81, 0x30, 0x81, 0x30, 0x95, 0x30, 0x85, 0x32, 0x84, 0x31, 0xA4, 0x39, 0x84, 0x31, 0xA5, 0x30],
       '\u0080\u{1F642}\uffff\ufffd'],
      ['gb18030', [0x81, 0x35, 0xF4, 0x37, 0xA8, 0xBF], '\ue7c7\u01f9'],
      ['big5', [0xA7, 0x41, 0xA6, 0x6E, 0x88, 0x62, 0x88, 0x64], '\u4f60\u597d\u00ca\u0304\u00ca\u030c'],
      ['euc-jp', [0xA4, 0xB3, 0xA4, 0xF3, 0x8E, 0xB1, 0x8F, 0xB0, 0xA1], '\u3053\u3093\uff71\u4e02'],
      ['iso-2022-jp', [0x61, 0x1B, 0x24, 0x42, 0x24, 0x33, 0x24, 0x73, 0x1B, 0x28, 0x4A, 0x5C, 0x1B, 0x28, 0x49, 0x31,
                       0x1B, 0x28, 0x42, 0x62], 'a\u3053\u3093\u00a5\uff71b'],
      ['shift_jis', [0x82, 0xB1, 0x82, 0xF1, 0xB1, 0x5C, 0x80, 0xF0, 0x40, 0x87, 0x40], '\u3053\u3093\uff71\\\u0080\ue000\u2460'],
      ['euc-kr', [0xBE, 0xC8, 0xB3, 0xE7, 0x81, 0x41], '\uc548\ub155\uac02'],
      ['utf-16le', [0xFF, 0xFE, 0x61, 0x00, 0x3D, 0xD8, 0x42, 0xDE], 'a\u{1F642}'],
      ['utf-16be', [0xFE, 0xFF, 0x00, 0x61, 0xD8, 0x3D, 0xDE, 0x42], 'a\u{1F642}'],
    ];
    for (const [label, list, text] of cases) {
      same(label + ' ' + show(list), new TextDecoder(label).decode(new Uint8Array(list)), text);
    }
  )JS"));
}

// How many bytes an error swallows matters as much as the U+FFFD itself. For gb18030 81 30 20, the
// 0x20 cannot be a third byte, so only 0x81 is lost, and 0x30 and 0x20 are read again as '0' and a
// space. Two ISO-2022-JP escapes with no character between them are an error too, although both
// are well formed. Since each row holds an error, the same bytes must throw in fatal mode.
// Afterwards the 0x82 of the failed call must be forgotten, or it would pair with the 0x82 that
// follows.
TEST_F(WebGlobalsTest, TextDecoderReportsMalformedLegacyInputAsTheStandardSays) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const cases = [
      // [label, bytes, text]: an ASCII byte after a bad lead is read again as itself
      ['shift_jis', [0x81, 0x20, 0x82], '\ufffd \ufffd'],
      ['euc-kr', [0xB0, 0x30], '\ufffd0'],
      ['big5', [0xA1, 0x20], '\ufffd '],
      ['gbk', [0xFF, 0x81, 0x7F], '\ufffd\ufffd\u007f'],
      ['gb18030', [0x81, 0x30, 0x20], '\ufffd0 '],
      ['gb18030', [0x84, 0x31, 0xA5, 0x30, 0x81], '\ufffd\ufffd'],
      ['euc-jp', [0x8E, 0x20], '\ufffd '],
      ['iso-2022-jp', [0x1B, 0x24, 0x42, 0x24], '\ufffd'],
      ['iso-2022-jp', [0x1B, 0x28], '\ufffd\u0028'],
      ['iso-2022-jp', [0x1B, 0x28, 0x42, 0x1B, 0x28, 0x42, 0x61], '\ufffda'],
      ['iso-2022-jp', [0x0E], '\ufffd'],
      ['utf-16le', [0x61, 0x00, 0x62], 'a\ufffd'],
      ['utf-16le', [0x3D, 0xD8, 0x61, 0x00], '\ufffda'],
      ['utf-16be', [0xDE, 0x42], '\ufffd'],
    ];
    for (const [label, list, text] of cases) {
      same(label + ' ' + show(list), new TextDecoder(label).decode(new Uint8Array(list)), text);
      throws(label + ' ' + show(list) + ' fatal', () => new TextDecoder(label, { fatal: true }).decode(new Uint8Array(list)), 'TypeError');
    }
    const fatal = new TextDecoder('shift_jis', { fatal: true });
    try { fatal.decode(new Uint8Array([0x82])); } catch (_) {}
    same('a fatal decoder starts over after its error', fatal.decode(new Uint8Array([0x82, 0xB1])), '\u3053');
  )JS"));
}

// Feeding single bytes makes the decoder carry all its state between calls: up to three bytes of a
// gb18030 character, the ISO-2022-JP character set chosen by an escape, half a surrogate pair, and
// a byte order mark split in two. The closing decode() without stream flushes what is held, which
// is where the lone Big5 lead turns into U+FFFD. A mark is dropped only at the start of the
// stream, so FE FF FE FF in utf-16be leaves one U+FEFF, and gb18030 does not drop it at all.
TEST_F(WebGlobalsTest, TextDecoderStreamsLegacyInputAcrossCalls) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const streams = [
      ['gb18030', [0x95, 0x30, 0x85, 0x32, 0xC4, 0xE3], '\u{1F642}\u4f60'],
      ['shift_jis', [0x82, 0xB1, 0x82, 0xF1], '\u3053\u3093'],
      ['iso-2022-jp', [0x1B, 0x24, 0x42, 0x24, 0x33, 0x1B, 0x28, 0x42, 0x61], '\u3053a'],
      ['utf-16le', [0xFF, 0xFE, 0x3D, 0xD8, 0x42, 0xDE], '\u{1F642}'],
      ['utf-16be', [0xFE, 0xFF, 0xFE, 0xFF], '\ufeff'],
    ];
    for (const [label, list, text] of streams) {
      const decoder = new TextDecoder(label);
      let out = '';
      for (const b of list) out += decoder.decode(new Uint8Array([b]), { stream: true });
      out += decoder.decode();
      same(label + ' a byte at a time', out, text);
    }
    const keep = new TextDecoder('utf-16le', { ignoreBOM: true });
    same('ignoreBOM keeps the mark', keep.decode(new Uint8Array([0xFF, 0xFE, 0x61, 0x00])), '\ufeffa');
    same('a legacy encoding keeps U+FEFF', new TextDecoder('gb18030').decode(new Uint8Array([0x84, 0x31, 0x95, 0x33])), '\ufeff');
    const open = new TextDecoder('big5');
    same('an unfinished character is held', open.decode(new Uint8Array([0xA7]), { stream: true }), '');
    same('and reported at the end', open.decode(), '\ufffd');
  )JS"));
}

}  // namespace
}  // namespace orvanta
