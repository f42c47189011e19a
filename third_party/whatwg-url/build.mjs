// Bundles the URL parser in two parts: the parser itself, and the IDNA processing (its Unicode
// mapping table and character classes, two thirds of the code), which the parser loads only when
// a host is not ASCII. Run by scripts/vendor-whatwg-url.sh.
import * as esbuild from 'esbuild';
import fs from 'node:fs';
import { createRequire } from 'node:module';

const common = {
  bundle: true, format: 'cjs', platform: 'neutral', mainFields: ['main', 'module'], minify: true,
  legalComments: 'none', logLevel: 'warning',
  alias: { '@exodus/bytes/encoding.js': './no-legacy-encodings.js' },
};

function lazyIdnaSource(source) {
  const eager = 'const tr46 = require("tr46");';
  if (!source.includes(eager)) throw new Error('url-miscellaneous.js no longer loads tr46 as expected');
  const lazy = 'let tr46Module; const tr46 = { toASCII(...args) { tr46Module ??= require("tr46"); ' +
               'return tr46Module.toASCII(...args); } };';
  return source.replace(eager, lazy);
}

const lazyIdna = {
  name: 'lazy-idna',
  setup(build) {
    build.onLoad({ filter: /whatwg-url[\\/]lib[\\/]url-miscellaneous\.js$/ }, (args) => {
      return { contents: lazyIdnaSource(fs.readFileSync(args.path, 'utf8')), loader: 'js' };
    });
  },
};

// The tables below are the package's own predicates asked of each ASCII code point here, once,
// rather than by the script host each time the parser loads.
const packageRequire = createRequire(new URL('./node_modules/whatwg-url/lib/', import.meta.url));
const { isASCIIAlphanumeric } = packageRequire('./infra.js');
const { isPathPercentEncode, isFragmentPercentEncode } = packageRequire('./percent-encoding.js');
function keptBy(test) {
  let kept = '';
  for (let c = 0; c < 0x80; ++c) kept += test(c) ? '1' : '0';
  return JSON.stringify(kept);
}
const endsHostOrPath = (c) => c === 0x2F || c === 0x5C || c === 0x3F || c === 0x23;
const keptByScheme = keptBy((c) => isASCIIAlphanumeric(c) || c === 0x2B || c === 0x2D || c === 0x2E);
const keptByHost = keptBy((c) => !endsHostOrPath(c) && c !== 0x3A && c !== 0x5B && c !== 0x5D);
const keptByPath = keptBy((c) => !endsHostOrPath(c) && !isPathPercentEncode(c));
const keptByFragment = keptBy((c) => !isFragmentPercentEncode(c));

// Where the parser spent its time in the script engine: each code point it copied or
// percent-encoded went through String.fromCodePoint, which the engine does not inline, and through
// TextEncoder, a native call; each character of a path asked whether the scheme is special by
// lower-casing it again. These rewrites keep every result and skip that work. Each expects the
// text it replaces, so a new version of the package that changes it stops the build.
const rewrites = {
  'encoding.js': [[
    'function utf8Encode(string) {\n  return utf8Encoder.encode(string);\n}',
    `function utf8Encode(string) {
  // Short strings, a code point or a component, are cheaper to encode here than in a native call.
  if (string.length > 64) return utf8Encoder.encode(string);
  const bytes = [];
  for (let i = 0; i < string.length; ++i) {
    let c = string.charCodeAt(i);
    if (c < 0x80) { bytes.push(c); continue; }
    if (c < 0x800) { bytes.push(0xC0 | (c >> 6), 0x80 | (c & 0x3F)); continue; }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < string.length) {
      const next = string.charCodeAt(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        ++i;
        bytes.push(0xF0 | (c >> 18), 0x80 | ((c >> 12) & 0x3F), 0x80 | ((c >> 6) & 0x3F), 0x80 | (c & 0x3F));
        continue;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    bytes.push(0xE0 | (c >> 12), 0x80 | ((c >> 6) & 0x3F), 0x80 | (c & 0x3F));
  }
  return new Uint8Array(bytes);
}`], [
    'function utf8DecodeWithoutBOM(bytes) {\n  return utf8Decoder.decode(bytes);\n}',
    `function utf8DecodeWithoutBOM(bytes) {
  // A short run of ASCII, a query's name or value, decodes to itself.
  if (bytes.length <= 64) {
    let text = '';
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] > 0x7F) return utf8Decoder.decode(bytes);
      text += String.fromCharCode(bytes[i]);
    }
    return text;
  }
  return utf8Decoder.decode(bytes);
}`]],
  'percent-encoding.js': [[
    'function utf8PercentEncodeCodePoint(codePoint, percentEncodePredicate) {\n',
    `// What each predicate makes of the ASCII code points, kept on the predicate when first asked.
function asciiEncodedBy(percentEncodePredicate) {
  const table = [];
  for (let c = 0; c < 0x80; ++c) {
    table.push(percentEncodePredicate(c) ? percentEncode(c) : String.fromCharCode(c));
  }
  return table;
}
function utf8PercentEncodeCodePoint(codePoint, percentEncodePredicate) {
  if (codePoint < 0x80) {
    const table = percentEncodePredicate.asciiEncoded ||
                  (percentEncodePredicate.asciiEncoded = asciiEncodedBy(percentEncodePredicate));
    return table[codePoint];
  }
`]],
  'urlencoded.js': [[
    '"use strict";\n',
    `"use strict";
function isHexDigit(c) {
  return (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);
}
// A name or value of ASCII whose escapes are all below %80: each escape is one character.
function decodeAsciiUrlencoded(text) {
  let out = "";
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (c === 0x2B) {
      out += " ";
    } else if (c === 0x25 && i + 2 < text.length && text.charCodeAt(i + 1) >= 0x30 &&
               text.charCodeAt(i + 1) <= 0x37 && isHexDigit(text.charCodeAt(i + 2))) {
      out += String.fromCharCode(parseInt(text.substr(i + 1, 2), 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}
// ASCII whose percent-escapes are all of ASCII bytes is its own UTF-8 and decodes to ASCII: it is
// split and decoded as text. Anything else (null) takes the byte path.
function parseAsciiUrlencoded(input) {
  let plain = true;
  for (let i = 0; i < input.length; ++i) {
    const c = input.charCodeAt(i);
    if (c > 0x7F) return null;
    if (c === 0x2B) {
      plain = false;
    } else if (c === 0x25) {
      plain = false;
      const d = input.charCodeAt(i + 1);
      if (i + 2 < input.length && ((d >= 0x38 && d <= 0x39) || (d >= 0x41 && d <= 0x46) ||
                                   (d >= 0x61 && d <= 0x66)) && isHexDigit(input.charCodeAt(i + 2))) {
        return null;
      }
    }
  }
  const decode = plain ? (text) => text : decodeAsciiUrlencoded;
  const output = [];
  for (let start = 0; start < input.length;) {
    let end = input.indexOf("&", start);
    if (end < 0) end = input.length;
    if (end > start) {
      const piece = input.slice(start, end);
      const at = piece.indexOf("=");
      output.push(at >= 0 ? [decode(piece.slice(0, at)), decode(piece.slice(at + 1))] : [decode(piece), ""]);
    }
    start = end + 1;
  }
  return output;
}
`], [
    'function parseUrlencodedString(input) {\n',
    `function parseUrlencodedString(input) {
  const ascii = parseAsciiUrlencoded(input);
  if (ascii !== null) {
    return ascii;
  }
`]],
  'url-miscellaneous.js': [[
    'return specialSchemes.has(scheme.toLowerCase());',
    'return specialSchemes.has(scheme) || specialSchemes.has(scheme.toLowerCase());'],
    // Every forbidden code point is ASCII, so a host's UTF-16 units can be checked one by one
    // without gathering its code points into an array of strings.
    [`function containsForbiddenHostCodePoint(string) {
  return [...string].some((c) => forbiddenHostCodePoints.has(c.codePointAt(0)));
}`, `function containsForbiddenHostCodePoint(string) {
  for (let i = 0; i < string.length; ++i) {
    if (forbiddenHostCodePoints.has(string.charCodeAt(i))) return true;
  }
  return false;
}`],
    [`function containsForbiddenDomainCodePoint(string) {
  return [...string].some((c) => {
    const cp = c.codePointAt(0);
    return (
      forbiddenHostCodePoints.has(cp) || (cp >= 0x00 && cp <= 0x1f) || cp === p("%") || cp === 0x7f
    );
  });
}`, `function containsForbiddenDomainCodePoint(string) {
  for (let i = 0; i < string.length; ++i) {
    const cp = string.charCodeAt(i);
    if (forbiddenHostCodePoints.has(cp) || cp <= 0x1f || cp === 0x25 || cp === 0x7f) return true;
  }
  return false;
}`],
    // Only a last part ending in a digit, a hex digit or the x of "0x" can be a number.
    ['function endsInANumber(input) {\n', `function endsInANumber(input) {
  let end = input.length;
  if (end > 0 && input.charCodeAt(end - 1) === 0x2E) --end;
  if (end > 0) {
    const c = input.charCodeAt(end - 1);
    if (!((c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66) || c === 0x58 || c === 0x78)) {
      return false;
    }
  }
`]],
  'url-state-machine.js': [
    ['"use strict";\n', `"use strict";
// Written so that the rewrite of String.fromCodePoint below leaves this one call alone.
// A loop rather than Array.from, which the engine would compile for this one call as the parser loads.
const asciiCharacters = [];
for (let c = 0; c < 0x80; ++c) asciiCharacters.push(String.fromCharCode(c));
const fromCodePoint = (c) => (c >= 0 && c < 0x80 ? asciiCharacters[c] :
                              c < 0x10000 ? String.fromCharCode(c) : String['fromCodePoint'](c));
// For each set of characters to encode, which ASCII characters stay as they are.
const keptBySet = new Map();
function encodesToItself(text, extraSet) {
  let kept = keptBySet.get(extraSet);
  if (kept === undefined) {
    kept = new Uint8Array(0x80);
    for (let c = 0x20; c < 0x7F; ++c) kept[c] = extraSet.includes(String.fromCharCode(c)) ? 0 : 1;
    keptBySet.set(extraSet, kept);
  }
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (c >= 0x80 || kept[c] === 0) return false;
  }
  return true;
}
function endsAuthority(c, url) {
  return c === undefined || c === 0x2F || c === 0x3F || c === 0x23 || (c === 0x5C && isSpecial(url));
}
function atSignAhead(codePoints, pointer, url) {
  for (let i = pointer; i < codePoints.length && !endsAuthority(codePoints[i], url); ++i) {
    if (codePoints[i] === 0x40) return true;
  }
  return false;
}
function codePointsOf(string) {
  const out = new Array(string.length);
  let count = 0;
  for (let i = 0; i < string.length; ++i) {
    const c = string.codePointAt(i);
    out[count++] = c;
    if (c > 0xFFFF) ++i;
  }
  out.length = count;
  return out;
}
`],
    [/String\.fromCodePoint\(/g, 'fromCodePoint('],
    // Each comparison of a code point with a character took the character's code point again.
    [/\bp\("(\\.|[^"\\])"\)/g, (call, character) => String(JSON.parse(`"${character}"`).codePointAt(0))],
    // A host of ASCII without percent-escapes is its own UTF-8 and decodes to itself.
    ['const domain = utf8DecodeWithoutBOM(percentDecodeString(input));',
     'const domain = /^[\\x00-\\x24\\x26-\\x7F]*$/.test(input) ? input : ' +
     'utf8DecodeWithoutBOM(percentDecodeString(input));'],
    // The code points of a buffer counted without making an array of them.
    ['function countSymbols(str) {\n  return [...str].length;\n}',
     `function countSymbols(str) {
  let count = 0;
  for (let i = 0; i < str.length; ++i, ++count) {
    const c = str.charCodeAt(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < str.length) {
      const next = str.charCodeAt(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) ++i;
    }
  }
  return count;
}`],
    // A UTF-8 query of printable ASCII outside the set to encode percent-encodes to itself.
    ['url.query += percentEncodeAfterEncoding(encoding, buffer, percentEncodeSet);',
     'url.query += encoding === "utf-8" && encodesToItself(buffer, percentEncodeSet) ? buffer : ' +
     'percentEncodeAfterEncoding(encoding, buffer, percentEncodeSet);'],
    // Asked of every segment of a path: only a segment of one or three characters can be one.
    ['function isSingleDot(buffer) {\n  return buffer === "." || buffer.toLowerCase() === "%2e";',
     'function isSingleDot(buffer) {\n  return buffer === "." || (buffer.length === 3 && buffer.toLowerCase() === "%2e");'],
    // Most inputs hold no tab or newline to remove.
    ['function trimTabAndNewline(url) {\n',
     'function trimTabAndNewline(url) {\n  if (!/[\\t\\n\\r]/.test(url)) return url;\n'],
    // Asked of every segment of a path: only a segment of two, four or six characters can be one.
    ['function isDoubleDot(buffer) {\n  buffer = buffer.toLowerCase();',
     'function isDoubleDot(buffer) {\n  if (buffer.length !== 2 && buffer.length !== 4 && buffer.length !== 6) return false;\n' +
     '  buffer = buffer.toLowerCase();'],
    // Asked for every code point of a path; a URL keeps its scheme while it is parsed.
    ['function isSpecial(url) {\n  return isSpecialScheme(url.scheme);\n}',
     `let lastScheme = null;
let lastSpecial = false;
function isSpecial(url) {
  if (url.scheme !== lastScheme) {
    lastScheme = url.scheme;
    lastSpecial = isSpecialScheme(lastScheme);
  }
  return lastSpecial;
}`],
    [/Array\.from\((\w+), \(c\) => c\.codePointAt\(0\)\)/g, 'codePointsOf($1)'],
    // Runs of characters that a state copies unchanged are taken as slices of the input, rather
    // than one code point at a time, when each code point is one UTF-16 unit (so that a position
    // among the code points is the same position in the string) and no validation errors are kept.
    ['} = require("./percent-encoding");\n', `} = require("./percent-encoding");
// For a state, which ASCII code points it copies unchanged and that cannot end it ("1" at the
// code point's position), worked out from the package's own predicates when it was bundled.
const schemeKept = ${keptByScheme};
const hostKept = ${keptByHost};
const pathKept = ${keptByPath};
const fragmentKept = ${keptByFragment};
function keptRunEnd(codePoints, pointer, kept) {
  let end = pointer + 1;
  while (end < codePoints.length && codePoints[end] < 0x80 && kept.charCodeAt(codePoints[end]) === 0x31) ++end;
  return end;
}
`],
    ['const codePoints = codePointsOf(trimmed);\n', `const codePoints = codePointsOf(trimmed);
  const runs = validationErrors === null && codePoints.length === trimmed.length;
`],
    [`        if (infra.isASCIIAlphanumeric(c) || c === 43 || c === 45 || c === 46) {
          buffer += fromCodePoint(c).toLowerCase();`,
     `        if (runs && c < 0x80 && schemeKept.charCodeAt(c) === 0x31) {
          const end = keptRunEnd(codePoints, pointer, schemeKept);
          buffer += trimmed.slice(pointer, end).toLowerCase();
          pointer = end - 1;
        } else if (infra.isASCIIAlphanumeric(c) || c === 43 || c === 45 || c === 46) {
          buffer += fromCodePoint(c).toLowerCase();`],
    [`        } else {
          if (c === 91) {
            insideBrackets = true;`,
     `        } else if (runs && c < 0x80 && hostKept.charCodeAt(c) === 0x31) {
          const end = keptRunEnd(codePoints, pointer, hostKept);
          buffer += trimmed.slice(pointer, end);
          pointer = end - 1;
        } else {
          if (c === 91) {
            insideBrackets = true;`],
    [`          validateURLUnit(codePoints, pointer, validationErrors);

          buffer += utf8PercentEncodeCodePoint(c, isPathPercentEncode);`,
     `          if (runs && c < 0x80 && pathKept.charCodeAt(c) === 0x31) {
            const end = keptRunEnd(codePoints, pointer, pathKept);
            buffer += trimmed.slice(pointer, end);
            pointer = end - 1;
            break;
          }
          validateURLUnit(codePoints, pointer, validationErrors);

          buffer += utf8PercentEncodeCodePoint(c, isPathPercentEncode);`],
    // A query keeps every code point up to its fragment; they are percent-encoded together after.
    [`          validateURLUnit(codePoints, pointer, validationErrors);

          buffer += fromCodePoint(c);
        }
        break;

      case "fragment":`,
     `          if (runs && c !== 35) {
            let end = trimmed.indexOf("#", pointer);
            if (end < 0) end = trimmed.length;
            buffer += trimmed.slice(pointer, end);
            pointer = end - 1;
            break;
          }
          validateURLUnit(codePoints, pointer, validationErrors);

          buffer += fromCodePoint(c);
        }
        break;

      case "fragment":`],
    [`          validateURLUnit(codePoints, pointer, validationErrors);

          url.fragment += utf8PercentEncodeCodePoint(c, isFragmentPercentEncode);`,
     `          if (runs && c < 0x80 && fragmentKept.charCodeAt(c) === 0x31) {
            const end = keptRunEnd(codePoints, pointer, fragmentKept);
            url.fragment += trimmed.slice(pointer, end);
            pointer = end - 1;
            break;
          }
          validateURLUnit(codePoints, pointer, validationErrors);

          url.fragment += utf8PercentEncodeCodePoint(c, isFragmentPercentEncode);`],
    // An authority with no "@" before its end is all host: it goes to the host state at once
    // rather than being gathered here and then read again from its start.
    ['      case "authority":\n        if (c === 64) {', `      case "authority":
        if (buffer === "" && c !== 64 && !endsAuthority(c, url) && !atSignAhead(codePoints, pointer, url)) {
          state = "host";
          --pointer;
          break;
        }
        if (c === 64) {`],
  ],
};
const faster = {
  name: 'faster',
  setup(build) {
    build.onLoad({ filter: /whatwg-url[\\/]lib[\\/][a-z-]+\.js$/ }, (args) => {
      const file = args.path.split(/[\\/]/).pop();
      const list = rewrites[file];
      if (!list) return undefined;
      let source = fs.readFileSync(args.path, 'utf8');
      if (file === 'url-miscellaneous.js') source = lazyIdnaSource(source);
      for (const [from, to] of list) {
        const found = typeof from === 'string' ? source.includes(from) : from.test(source);
        if (!found) throw new Error(`${file} no longer holds ${from}`);
        // A text that a new version holds twice would be rewritten only where it first appears.
        if (typeof from === 'string' && source.indexOf(from) !== source.lastIndexOf(from)) {
          throw new Error(`${file} holds ${from} more than once`);
        }
        if (typeof from !== 'string') from.lastIndex = 0;
        source = source.replace(from, to);
      }
      return { contents: source, loader: 'js' };
    });
  },
};

await esbuild.build({ ...common, entryPoints: ['entry.js'], outfile: 'out/url.js', external: ['tr46'],
                      plugins: [faster, lazyIdna] });
await esbuild.build({ ...common, entryPoints: ['idna-entry.js'], outfile: 'out/idna.js' });
// The package as published, which compare-rewrites.js holds the rewritten bundle to.
await esbuild.build({ ...common, entryPoints: ['entry.js'], outfile: 'out/plain.js' });
