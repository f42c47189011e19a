// TextEncoderStream, TextDecoderStream, CompressionStream and DecompressionStream: transform
// streams over the text natives and zlib.
(function transforms(native, load) {
  'use strict';
  const { encode, zlibOpen, zlibPush, zlibEnd } = native;
  const streams = load('streams');
  const basics = load('basics');
  const { transformPair } = streams.internals;

  function setTag(constructor, name) {
    Object.defineProperty(constructor.prototype, Symbol.toStringTag, { value: name, configurable: true });
  }
  function bufferSource(chunk, what) {
    if (chunk instanceof ArrayBuffer || ArrayBuffer.isView(chunk)) return basics.bytesOf(chunk, what);
    throw new TypeError(`${what}: the chunk must be an ArrayBuffer or a view of one`);
  }

  class TextEncoderStream {
    #pair;
    constructor() {
      // A lead surrogate at the end of a chunk waits for the trail that may start the next.
      let pending = '';
      this.#pair = transformPair((chunk, enqueue) => {
        let text = pending + `${chunk}`;
        pending = '';
        const last = text.charCodeAt(text.length - 1);
        if (last >= 0xD800 && last <= 0xDBFF) {
          pending = text[text.length - 1];
          text = text.slice(0, -1);
        }
        if (text.length > 0) enqueue(encode(text));
      }, (enqueue) => {
        if (pending !== '') enqueue(new Uint8Array([0xEF, 0xBF, 0xBD]));
      });
    }
    get encoding() { this.#pair; return 'utf-8'; }
    get readable() { return this.#pair.readable; }
    get writable() { return this.#pair.writable; }
  }
  setTag(TextEncoderStream, 'TextEncoderStream');

  class TextDecoderStream {
    #decoder;
    #pair;
    constructor(label = 'utf-8', options = undefined) {
      const decoder = new basics.TextDecoder(label, options);
      this.#decoder = decoder;
      this.#pair = transformPair((chunk, enqueue) => {
        const text = decoder.decode(bufferSource(chunk, 'TextDecoderStream'), { stream: true });
        if (text.length > 0) enqueue(text);
      }, (enqueue) => {
        const text = decoder.decode();
        if (text.length > 0) enqueue(text);
      });
    }
    get encoding() { return this.#decoder.encoding; }
    get fatal() { return this.#decoder.fatal; }
    get ignoreBOM() { return this.#decoder.ignoreBOM; }
    get readable() { return this.#pair.readable; }
    get writable() { return this.#pair.writable; }
  }
  setTag(TextDecoderStream, 'TextDecoderStream');

  const formats = new Map([['gzip', 0], ['deflate', 1], ['deflate-raw', 2]]);
  function zlibPair(format, compress, what) {
    const name = `${format}`;
    if (!formats.has(name)) throw new TypeError(`${what}: "${name}" is not a format; use gzip, deflate or deflate-raw`);
    const handle = zlibOpen(formats.get(name), compress);
    const check = (out) => {
      if (typeof out !== 'number') return out;
      if (out === 3) throw new RangeError(`${what}: the output would pass the 256 MiB limit`);
      if (out === 5) throw new RangeError(`${what}: out of memory`);
      if (out === 2) throw new TypeError(`${what}: there is data after the end of the compressed data`);
      if (out === 4) throw new TypeError(`${what}: the compressed data ends too soon`);
      throw new TypeError(`${what}: the data is not valid ${name}`);
    };
    return transformPair((chunk, enqueue) => {
      const out = check(zlibPush(handle, bufferSource(chunk, what)));
      if (out.byteLength > 0) enqueue(out);
    }, (enqueue) => {
      const out = check(zlibEnd(handle));
      if (out.byteLength > 0) enqueue(out);
    });
  }

  class CompressionStream {
    #pair;
    constructor(format) {
      if (arguments.length === 0) throw new TypeError('CompressionStream: 1 argument required');
      this.#pair = zlibPair(format, true, 'CompressionStream');
    }
    get readable() { return this.#pair.readable; }
    get writable() { return this.#pair.writable; }
  }
  setTag(CompressionStream, 'CompressionStream');

  class DecompressionStream {
    #pair;
    constructor(format) {
      if (arguments.length === 0) throw new TypeError('DecompressionStream: 1 argument required');
      this.#pair = zlibPair(format, false, 'DecompressionStream');
    }
    get readable() { return this.#pair.readable; }
    get writable() { return this.#pair.writable; }
  }
  setTag(DecompressionStream, 'DecompressionStream');

  return { TextEncoderStream, TextDecoderStream, CompressionStream, DecompressionStream };
})
