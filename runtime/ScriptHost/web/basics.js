// TextEncoder, TextDecoder, atob, btoa, crypto and performance: thin script faces over natives.
(function basics(native, load, captured) {
  'use strict';
  const { encode, encodeInto, decoderState, decode, fillRandom, randomUUID, now } = native;
  const encodeBase64 = native.btoa;
  const decodeBase64 = native.atob;

  function domException(message, name) {
    const { DOMException } = load('dom');
    return new DOMException(message, name);
  }
  // WebIDL's string conversion: what a template literal does, which refuses symbols.
  const toText = (value) => `${value}`;
  function requireArguments(count, actual, what) {
    if (actual < count) throw new TypeError(`${what}: ${count} argument${count > 1 ? 's' : ''} required`);
  }

  // A Uint8Array over the bytes of any buffer or view, without copying.
  function bytesOf(input, what) {
    if (input instanceof Uint8Array) return input;
    if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
    if (input instanceof ArrayBuffer ||
        (typeof SharedArrayBuffer === 'function' && input instanceof SharedArrayBuffer)) {
      return new Uint8Array(input);
    }
    throw new TypeError(`${what}: the input must be an ArrayBuffer or a view of one`);
  }

  class TextEncoder {
    get encoding() { return 'utf-8'; }
    encode(input = '') { return encode(toText(input)); }
    encodeInto(source, destination) {
      requireArguments(2, arguments.length, 'TextEncoder.encodeInto');
      const text = toText(source);
      if (!(destination instanceof Uint8Array)) {
        throw new TypeError('TextEncoder.encodeInto: the destination must be a Uint8Array');
      }
      const [read, written] = encodeInto(text, destination);
      return { read, written };
    }
  }
  Object.defineProperty(TextEncoder.prototype, Symbol.toStringTag, { value: 'TextEncoder', configurable: true });

  // The Encoding standard's labels for UTF-8; the others are looked up in its whole table.
  const utf8Labels = new Set(['unicode-1-1-utf-8', 'unicode11utf8', 'unicode20utf8', 'utf-8', 'utf8',
                              'x-unicode20utf8']);
  const asciiWhitespace = /^[\t\n\f\r ]+|[\t\n\f\r ]+$/g;

  function dictionary(value, what) {
    if (value === undefined || value === null) return {};
    if (typeof value !== 'object' && typeof value !== 'function') {
      throw new TypeError(`${what}: the options must be an object`);
    }
    return value;
  }

  class TextDecoder {
    #state;
    #fatal;
    #ignoreBOM;
    #encoding;
    #decode;
    constructor(label = 'utf-8', options = undefined) {
      const name = toText(label).replace(asciiWhitespace, '').replace(/[A-Z]+/g, (s) => s.toLowerCase());
      const legacy = utf8Labels.has(name) ? null : load('encodings');
      const encoding = legacy === null ? 'UTF-8' : legacy.encodingOf(name);
      // The replacement encoding only stands in for encodings a decoder must never guess at.
      if (encoding === null || encoding === 'replacement') {
        throw new RangeError(`TextDecoder: "${toText(label)}" is not the label of an encoding it supports`);
      }
      const init = dictionary(options, 'TextDecoder');
      this.#fatal = Boolean(init.fatal);
      this.#ignoreBOM = Boolean(init.ignoreBOM);
      this.#encoding = encoding.toLowerCase();
      this.#state = encoding === 'UTF-8' ? decoderState() : legacy.legacyDecoderState(encoding);
      this.#decode = encoding === 'UTF-8' ? decode : legacy.legacyDecode;
    }
    get encoding() { return this.#encoding; }
    get fatal() { return this.#fatal; }
    get ignoreBOM() { return this.#ignoreBOM; }
    decode(input = undefined, options = undefined) {
      const state = this.#state;
      const bytes = input === undefined ? undefined : bytesOf(input, 'TextDecoder.decode');
      const stream = Boolean(dictionary(options, 'TextDecoder.decode').stream);
      const text = this.#decode(state, bytes, this.#fatal, stream, this.#ignoreBOM);
      if (text === null) throw new TypeError(`TextDecoder.decode: the data is not valid ${this.#encoding}`);
      return text;
    }
  }
  Object.defineProperty(TextDecoder.prototype, Symbol.toStringTag, { value: 'TextDecoder', configurable: true });

  function btoa(data) {
    requireArguments(1, arguments.length, 'btoa');
    const encoded = encodeBase64(toText(data));
    if (encoded === null) {
      throw domException('btoa: the string contains characters outside of the Latin1 range', 'InvalidCharacterError');
    }
    return encoded;
  }

  function atob(data) {
    requireArguments(1, arguments.length, 'atob');
    const decoded = decodeBase64(toText(data));
    if (decoded === null) throw domException('atob: the string is not correctly encoded', 'InvalidCharacterError');
    return decoded;
  }

  const crypto = {
    getRandomValues(array) {
      requireArguments(1, arguments.length, 'crypto.getRandomValues');
      if (!ArrayBuffer.isView(array)) {
        throw new TypeError('crypto.getRandomValues: the argument must be an integer typed array');
      }
      const result = fillRandom(array);
      if (result === 1) {
        throw domException('crypto.getRandomValues: the argument is not an integer typed array', 'TypeMismatchError');
      }
      if (result === 2) {
        throw domException(`crypto.getRandomValues: ${array.byteLength} bytes asked for, at most 65536 a call`,
                           'QuotaExceededError');
      }
      return array;
    },
    randomUUID() { return randomUUID(); },
    // Compiled by its first read, like the globals themselves.
    get subtle() { return load('subtle').subtle; },
  };
  Object.defineProperty(crypto, Symbol.toStringTag, { value: 'Crypto', configurable: true });

  const timeOrigin = captured.timeOrigin;
  const performance = {
    now() { return now(); },
    get timeOrigin() { return timeOrigin; },
    toJSON() { return { timeOrigin }; },
  };
  Object.defineProperty(performance, Symbol.toStringTag, { value: 'Performance', configurable: true });

  return { TextEncoder, TextDecoder, atob, btoa, crypto, performance, bytesOf };
})
