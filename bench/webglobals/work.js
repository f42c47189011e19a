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
