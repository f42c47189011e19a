// Parses random URLs, with and without a base, through the package as published (the plain bundle)
// and through the rewritten one that the script host loads, then sets each component to another
// random string and parses random query strings: every result and every error must be the same.
// Run by scripts/vendor-whatwg-url.sh: node compare-rewrites.js PLAIN_BUNDLE REWRITTEN_DIR [COUNT] [SEED]
'use strict';
const fs = require('fs');
const vm = require('vm');
const [plainPath, rewrittenDir] = process.argv.slice(2);
const count = Number(process.argv[4] || 200000);
let seed = Number(process.argv[5] || 1);
function random() {
  seed = (seed * 1103515245 + 12345) & 0x7fffffff;
  return seed / 0x80000000;
}
function pick(list) {
  return list[Math.floor(random() * list.length)];
}

const plainModule = { exports: {} };
new Function('module', 'exports', 'require', fs.readFileSync(plainPath, 'utf8'))(
  plainModule, plainModule.exports, require);
const plain = plainModule.exports;
const parts = {};
function load(name) {
  parts[name] ??= vm.runInThisContext(fs.readFileSync(`${rewrittenDir}/${name}.js`, 'utf8'))(null, load);
  return parts[name];
}
const rewritten = load('url');

const pieces = ['a', 'b', 'Z', '0', '9', '/', '\\', '.', '..', '%2e', '%2E', '.%2e', '%2e.', '%', '%4', '%41',
  '%zz', '%C3%A9', '%FF', '%80', '%7f', '?', '#', '&', '=', '+', ' ', '\t', '\n', '\r', '\u0000', '\u001f', '\u007f',
  ':', '@', '[', ']', '::1', '127.0.0.1', '0x7f.1', '1.2.3.4.5', '256', '4294967296', '08', '0x', '0X', 'é', 'ß',
  'ÿ', '\u0080', '\u00a0', '\ud83d\ude00', '\ud800', '\udc00', '\ufffd', 'xn--', 'XN--nxa', 'Ω', '\u200b', '<', '>',
  '"', '`', '{', '}', '^', '|', "'", '~', '!', '$', '(', ')', '*', ',', ';', 'C:', 'c|', 'HTTP', 'file', 'www.',
  'example.com', ':8080', ':0', ':65536', ':-1', 'user', 'pw', 'localhost', '%2F', '%3F', '%23', '%25', '%40',
  '%7E', 'a=b', 'q=%20', 'r=1&s=2', '\u3000', '\uff0e', '\u0130', 'K', 'f', 'x'];
const schemes = ['http://', 'https://', 'HTTPS://', 'ws://', 'wss://', 'ftp://', 'file://', 'file:///', 'file:',
  'http:', 'http:/', 'sc://', 'sc:', 'javascript:', 'data:', 'blob:', 'mailto:', 'urn:', 'a+b-c.d:', '', '//', '/',
  '?', '#', '1x:'];
const bases = ['http://example.com/a/b?c#d', 'file:///C:/x/y', 'sc://h/p', 'about:blank', 'https://u:p@h:1/p/q/r',
  'data:text/plain,x', 'http://[::1]/'];
function randomText() {
  let text = random() < 0.9 ? pick(schemes) : '';
  for (let n = Math.floor(random() * 12); n > 0; --n) {
    text += random() < 0.1 ? String.fromCharCode(Math.floor(random() * 0x3000)) : pick(pieces);
  }
  return text;
}

const components = ['href', 'origin', 'protocol', 'username', 'password', 'host', 'hostname', 'port', 'pathname',
  'search', 'hash'];
const setters = ['pathname', 'search', 'hash', 'host', 'hostname', 'username', 'password', 'port', 'protocol'];
function outcome(api, input, base, value) {
  let url;
  try {
    url = base === undefined ? new api.URL(input) : new api.URL(input, base);
  } catch (error) {
    return `throws ${error.constructor.name}`;
  }
  const out = components.map((name) => url[name]);
  out.push(JSON.stringify([...url.searchParams]));
  for (const name of setters) {
    try {
      url[name] = value;
      out.push(url.href);
    } catch (error) {
      out.push(`${name} throws ${error.constructor.name}`);
    }
  }
  return JSON.stringify(out);
}
function queryOutcome(api, query) {
  const params = new api.URLSearchParams(query);
  return JSON.stringify([...params]) + params.toString();
}

let differ = 0;
for (let i = 0; i < count; ++i) {
  const input = randomText();
  const base = random() < 0.3 ? pick(bases) : undefined;
  const value = randomText();
  const query = randomText();
  const expected = outcome(plain, input, base, value);
  const actual = outcome(rewritten, input, base, value);
  const expectedQuery = queryOutcome(plain, query);
  const actualQuery = queryOutcome(rewritten, query);
  if (expected !== actual || expectedQuery !== actualQuery) {
    if (++differ <= 10) console.log(JSON.stringify({ input, base, value, query, expected, actual, expectedQuery, actualQuery }));
  }
}
console.log(`${count} random URLs and queries: ${differ} parse differently`);
process.exitCode = differ === 0 ? 0 : 1;
