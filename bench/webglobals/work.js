// The work both engines do, in the same words: the shell's script host and Node.js each load
// this file and call the functions by name.
var text = (function () {
  var line = '{"id":1234,"name":"The quick brown fox","tags":["jumps","over"],"lazy":"dog"}\n';
  var out = line.repeat(Math.ceil((1 << 20) / line.length));
  return out.slice(0, 1 << 20);
})();
var encoder = new TextEncoder();
var random = new Uint8Array(65536);
function encode1MB() { return encoder.encode(text).length; }
function randomValues64KB() { crypto.getRandomValues(random); return random[0]; }
var megabyte = new Uint8Array(1 << 20).map(function (_, i) { return i * 31; });
function digest1MB() { return crypto.subtle.digest('SHA-256', megabyte); }
function urlParse() { return new URL('https://user:pw@example.com:8080/a/b/../c?q=1&r=%20#frag').href.length; }
