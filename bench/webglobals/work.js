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
// The same size of text the engine keeps two bytes a character: JSON lines with Chinese names.
var wideText = (function () {
  var line = '{"id":1234,"name":"\u5f20\u4f1f","city":"\u5317\u4eac","tags":["\u6280\u672f"]}\n';
  return line.repeat(Math.ceil((1 << 20) / line.length)).slice(0, 1 << 20);
})();
function encode1MBTwoByte() { return encoder.encode(wideText).length; }
function randomValues64KB() { crypto.getRandomValues(random); return random[0]; }

// 10 MB of JSON lines that differ from line to line, gzipped in 64 KB writes; the compressed size
// lands in compressedBytes, so a caller that cannot wait on the promise can see it finished.
var compressInput = (function () {
  var lines = [];
  var size = 0;
  for (var i = 0; size < 10 * 1000 * 1000; i++) {
    var line = '{"id":' + i + ',"user":"u' + ((i * 7919) % 10007) + '","score":' + ((i * 104729) % 1000) / 10 +
        ',"tags":["t' + (i % 13) + '","t' + (i % 7) + '"]}\n';
    lines.push(line);
    size += line.length;
  }
  return new TextEncoder().encode(lines.join('').slice(0, 10 * 1000 * 1000));
})();
var compressedBytes = 0;
async function compress10MB() {
  compressedBytes = 0;
  var stream = new CompressionStream('gzip');
  var writer = stream.writable.getWriter();
  var reader = stream.readable.getReader();
  var reading = (async function () {
    var total = 0;
    for (;;) {
      var result = await reader.read();
      if (result.done) return total;
      total += result.value.byteLength;
    }
  })();
  for (var i = 0; i < compressInput.length; i += 65536) writer.write(compressInput.subarray(i, i + 65536));
  writer.close();
  compressedBytes = await reading;
  return compressedBytes;
}

// The digest is taken within the call; digestedBytes shows its promise settled.
var megabyte = new Uint8Array(1 << 20).map(function (_, i) { return i * 31; });
var digestedBytes = 0;
async function digest1MB() {
  digestedBytes = 0;
  digestedBytes = (await crypto.subtle.digest('SHA-256', megabyte)).byteLength;
  return digestedBytes;
}
function urlParse() { return new URL('https://user:pw@example.com:8080/a/b/../c?q=1&r=%20#frag').href.length; }
