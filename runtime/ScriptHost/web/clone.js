// structuredClone for data: what the HTML standard's structured serialization takes, within one
// realm, with the objects' identity and cycles kept.
(function clone(native, load) {
  'use strict';
  const dataCloneError = (what) => {
    const { DOMException } = load('dom');
    return new DOMException(`structuredClone: ${what} could not be cloned`, 'DataCloneError');
  };

  // Brand checks that look at internal slots, not at prototypes a script could fake.
  const getter = (prototype, name) => Object.getOwnPropertyDescriptor(prototype, name).get;
  const typedArrayTag = getter(Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag);
  const arrayBufferLength = getter(ArrayBuffer.prototype, 'byteLength');
  const sharedBufferLength = typeof SharedArrayBuffer === 'function'
      ? getter(SharedArrayBuffer.prototype, 'byteLength') : null;
  const dataViewLength = getter(DataView.prototype, 'byteLength');
  const mapSize = getter(Map.prototype, 'size');
  const setSize = getter(Set.prototype, 'size');
  const regExpSource = getter(RegExp.prototype, 'source');
  const brand = (check, value) => {
    try {
      check(value);
      return true;
    } catch (_) {
      return false;
    }
  };
  const isDate = (v) => brand((x) => Date.prototype.getTime.call(x), v);
  const isRegExp = (v) => v !== RegExp.prototype && brand((x) => regExpSource.call(x), v);
  const isArrayBuffer = (v) => brand((x) => arrayBufferLength.call(x), v);
  const isSharedBuffer = (v) => sharedBufferLength !== null && brand((x) => sharedBufferLength.call(x), v);
  const isDataView = (v) => brand((x) => dataViewLength.call(x), v);
  const isMap = (v) => brand((x) => mapSize.call(x), v);
  const isSet = (v) => brand((x) => setSize.call(x), v);
  const primitiveWrappers = [
    [Boolean, (x) => Boolean.prototype.valueOf.call(x)],
    [Number, (x) => Number.prototype.valueOf.call(x)],
    [String, (x) => String.prototype.valueOf.call(x)],
    [BigInt, (x) => BigInt.prototype.valueOf.call(x)],
  ];
  const errorNames = new Set(['Error', 'EvalError', 'RangeError', 'ReferenceError', 'SyntaxError', 'TypeError',
                              'URIError']);
  // Objects with state of their own that a copy of their properties would lose; platform objects
  // are not cloneable either, save DOMException.
  const uncloneableTags = new Set([
    'WeakMap', 'WeakSet', 'WeakRef', 'FinalizationRegistry', 'Promise', 'Generator', 'AsyncGenerator',
    'URL', 'URLSearchParams', 'Headers', 'Request', 'Response', 'Event', 'CustomEvent', 'EventTarget',
    'AbortSignal', 'AbortController', 'TextEncoder', 'TextDecoder', 'Crypto', 'Performance', 'FormData',
    'ReadableStream', 'WritableStream', 'TransformStream', 'ReadableStreamDefaultReader', 'ReadableStreamBYOBReader',
    'WritableStreamDefaultWriter', 'TextEncoderStream', 'TextDecoderStream', 'CompressionStream',
    'DecompressionStream',
  ]);

  function cloneBuffer(buffer, memory) {
    if (buffer.detached) throw dataCloneError('a detached ArrayBuffer');
    const copy = buffer.resizable
        ? new ArrayBuffer(buffer.byteLength, { maxByteLength: buffer.maxByteLength })
        : new ArrayBuffer(buffer.byteLength);
    new Uint8Array(copy).set(new Uint8Array(buffer));
    memory.set(buffer, copy);
    return copy;
  }

  function cloneValue(value, memory) {
    const type = typeof value;
    if (type === 'symbol') throw dataCloneError('a symbol');
    if (type === 'function') throw dataCloneError(`the function ${value.name || '(anonymous)'}`);
    if (value === null || type !== 'object') return value;
    const known = memory.get(value);
    if (known !== undefined) return known;

    if (Array.isArray(value)) {
      const copy = new Array(value.length);
      memory.set(value, copy);
      for (const key of Object.keys(value)) copy[key] = cloneValue(value[key], memory);
      return copy;
    }
    const prototype = Object.getPrototypeOf(value);
    if (prototype !== Object.prototype && prototype !== null) {
      const special = cloneSpecial(value, memory);
      if (special !== undefined) return special;
    }
    const copy = {};
    memory.set(value, copy);
    for (const key of Object.keys(value)) {
      // A data property even for "__proto__", as the standard's CreateDataProperty makes it.
      Object.defineProperty(copy, key, {
        value: cloneValue(value[key], memory), writable: true, enumerable: true, configurable: true,
      });
    }
    return copy;
  }

  // The clone of a value with internal slots, or undefined for an ordinary object.
  function cloneSpecial(value, memory) {
    const tag = typedArrayTag.call(value);
    if (tag !== undefined) {
      const buffer = memory.get(value.buffer) || cloneBuffer(value.buffer, memory);
      const copy = new globalThis[tag](buffer, value.byteOffset, value.length);
      memory.set(value, copy);
      return copy;
    }
    if (isArrayBuffer(value)) return cloneBuffer(value, memory);
    if (isDataView(value)) {
      const buffer = memory.get(value.buffer) || cloneBuffer(value.buffer, memory);
      const copy = new DataView(buffer, value.byteOffset, value.byteLength);
      memory.set(value, copy);
      return copy;
    }
    if (isSharedBuffer(value)) throw dataCloneError('a SharedArrayBuffer');
    if (isDate(value)) {
      const copy = new Date(Date.prototype.getTime.call(value));
      memory.set(value, copy);
      return copy;
    }
    if (isRegExp(value)) {
      const copy = new RegExp(regExpSource.call(value), value.flags);
      memory.set(value, copy);
      return copy;
    }
    if (isMap(value)) {
      const copy = new Map();
      memory.set(value, copy);
      for (const [k, v] of [...Map.prototype.entries.call(value)]) {
        copy.set(cloneValue(k, memory), cloneValue(v, memory));
      }
      return copy;
    }
    if (isSet(value)) {
      const copy = new Set();
      memory.set(value, copy);
      for (const v of [...Set.prototype.values.call(value)]) copy.add(cloneValue(v, memory));
      return copy;
    }
    for (const [Wrapper, unwrap] of primitiveWrappers) {
      if (brand(unwrap, value)) {
        const copy = Object(unwrap(value));
        memory.set(value, copy);
        return copy;
      }
    }
    const { DOMException } = load('dom');
    if (value instanceof DOMException) {
      const copy = new DOMException(value.message, value.name);
      memory.set(value, copy);
      return copy;
    }
    if (value instanceof Error) {
      const name = errorNames.has(value.name) ? value.name : 'Error';
      const hasMessage = Object.prototype.hasOwnProperty.call(value, 'message');
      const copy = new globalThis[name](hasMessage ? `${value.message}` : undefined);
      memory.set(value, copy);
      if (typeof value.stack === 'string') {
        Object.defineProperty(copy, 'stack', { value: value.stack, writable: true, configurable: true });
      }
      if (Object.prototype.hasOwnProperty.call(value, 'cause')) {
        Object.defineProperty(copy, 'cause', {
          value: cloneValue(value.cause, memory), writable: true, configurable: true,
        });
      }
      return copy;
    }
    const objectTag = Object.prototype.toString.call(value).slice(8, -1);
    // Blobs are serializable platform objects: the copy shares the bytes, which no one can change.
    if (objectTag === 'Blob' || objectTag === 'File') {
      const { internals } = load('blob');
      if (internals.isBlob(value)) {
        const copy = internals.blobClone(value);
        memory.set(value, copy);
        return copy;
      }
    }
    if (uncloneableTags.has(objectTag)) throw dataCloneError(`a ${objectTag}`);
    return undefined;
  }

  function transferList(options) {
    if (options === undefined || options === null) return [];
    if (typeof options !== 'object') throw new TypeError('structuredClone: the options must be an object');
    if (options.transfer === undefined) return [];
    const list = [...options.transfer];
    const seen = new Set();
    for (const item of list) {
      if (!isArrayBuffer(item)) throw dataCloneError('a transfer of something that is not an ArrayBuffer');
      if (seen.has(item)) throw dataCloneError('an ArrayBuffer listed twice for transfer');
      if (item.detached) throw dataCloneError('a detached ArrayBuffer');
      seen.add(item);
    }
    return list;
  }

  function structuredClone(value, options = undefined) {
    if (arguments.length === 0) throw new TypeError('structuredClone: 1 argument required');
    const transfer = transferList(options);
    const memory = new Map();
    // A transferred buffer goes over whole to the clone and the original is left detached, but
    // only once the whole value has cloned, so a failure changes nothing.
    for (const buffer of transfer) cloneBuffer(buffer, memory);
    const result = cloneValue(value, memory);
    for (const buffer of transfer) buffer.transfer();
    return result;
  }

  return { structuredClone };
})
