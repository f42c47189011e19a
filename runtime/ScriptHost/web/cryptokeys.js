// CryptoKey and the key formats of crypto.subtle (raw, pkcs8, spki, JWK), with the WebIDL
// conversions and failures the operations share. The key data a CryptoKey holds: the bytes of a
// secret key, or the DER of a private (PKCS #8) or public (SubjectPublicKeyInfo) key.
(function cryptokeys(native, load) {
  'use strict';
  const { bytesOf } = load('basics');
  const { DOMException } = load('dom');
  const { keyInfo: subtleKeyInfo, keyFromParts: subtleKeyFromParts, keyParts: subtleKeyParts } =
      native.natives('subtle');

  const failure = (name, message) => new DOMException(message, name);
  const namedFailures = new Set(['OperationError', 'DataError', 'NotSupportedError', 'InvalidAccessError']);
  // A native's failure arrives as an Error named after the standard's exception.
  function run(fn, ...args) {
    try {
      return fn(...args);
    } catch (error) {
      if (error instanceof Error && namedFailures.has(error.name)) throw failure(error.name, error.message);
      throw error;
    }
  }

  // ---- WebIDL conversions ----
  function bufferSource(value, what) {
    if (!(value instanceof ArrayBuffer) && !ArrayBuffer.isView(value)) {
      throw new TypeError(`${what} must be an ArrayBuffer or a view of one`);
    }
    return bytesOf(value, what).slice();
  }
  function dictionary(value, what) {
    if (value === undefined || value === null) return {};
    if (typeof value !== 'object' && typeof value !== 'function') throw new TypeError(`${what} must be an object`);
    return value;
  }
  function required(object, member, what) {
    const value = object[member];
    if (value === undefined) throw new TypeError(`${what}: the member "${member}" is required`);
    return value;
  }
  const octet = (value) => Math.trunc(Number(value)) & 0xFF;
  function enforceRange(value, bits, what) {
    const number = Number(value);
    if (!Number.isFinite(number)) throw new TypeError(`${what} must be a finite number`);
    const integer = Math.trunc(number);
    if (integer < 0 || integer > 2 ** bits - 1) throw new TypeError(`${what} is out of range`);
    return integer;
  }

  const hashBlockBits = { 'SHA-1': 512, 'SHA-256': 512, 'SHA-384': 1024, 'SHA-512': 1024 };
  const curves = ['P-256', 'P-384', 'P-521'];
  const rsa = ['RSASSA-PKCS1-v1_5', 'RSA-PSS', 'RSA-OAEP'];
  const ec = ['ECDSA', 'ECDH'];
  const okp = ['Ed25519', 'X25519'];
  const aes = ['AES-CTR', 'AES-CBC', 'AES-GCM', 'AES-KW'];

  // ---- CryptoKey ----
  const usageOrder = ['encrypt', 'decrypt', 'sign', 'verify', 'deriveKey', 'deriveBits', 'wrapKey', 'unwrapKey'];
  const keyState = new WeakMap();
  let constructing = false;
  function keyOf(value, what) {
    const state = keyState.get(value);
    if (state === undefined) throw new TypeError(`${what} must be a CryptoKey`);
    return state;
  }
  // A key's state, or undefined for anything that is not a CryptoKey.
  const stateOf = (value) => keyState.get(value);
  class CryptoKey {
    constructor() {
      if (!constructing) throw new TypeError('Illegal constructor');
    }
    get type() { return keyOf(this, 'this').type; }
    get extractable() { return keyOf(this, 'this').extractable; }
    get algorithm() { return keyOf(this, 'this').algorithmView; }
    get usages() { return keyOf(this, 'this').usagesView; }
  }
  for (const name of ['type', 'extractable', 'algorithm', 'usages']) {
    Object.defineProperty(CryptoKey.prototype, name, { enumerable: true });
  }
  Object.defineProperty(CryptoKey.prototype, Symbol.toStringTag, { value: 'CryptoKey', configurable: true });

  // What the script sees of a key's algorithm: a copy, so changing it changes nothing.
  function algorithmView(algorithm) {
    const out = { name: algorithm.name };
    if (algorithm.hash) out.hash = { name: algorithm.hash.name };
    if (algorithm.length !== undefined) out.length = algorithm.length;
    if (algorithm.namedCurve !== undefined) out.namedCurve = algorithm.namedCurve;
    if (algorithm.modulusLength !== undefined) {
      out.modulusLength = algorithm.modulusLength;
      out.publicExponent = algorithm.publicExponent.slice();
    }
    return out;
  }
  function makeKey(type, extractable, algorithm, usages, data) {
    constructing = true;
    let key;
    try {
      key = new CryptoKey();
    } finally {
      constructing = false;
    }
    const ordered = usageOrder.filter((usage) => usages.includes(usage));
    keyState.set(key, {
      type, extractable, algorithm, usages: ordered, data,
      algorithmView: algorithmView(algorithm), usagesView: ordered.slice(),
    });
    return key;
  }
  function cloneKey(key) {
    const state = keyState.get(key);
    if (state === undefined) return undefined;
    return makeKey(state.type, state.extractable, state.algorithm, state.usages, state.data);
  }

  function usageList(value) {
    if (value === null || typeof value !== 'object' || typeof value[Symbol.iterator] !== 'function') {
      throw new TypeError('The key usages must be a sequence');
    }
    const list = [...value].map((usage) => `${usage}`);
    for (const usage of list) {
      if (!usageOrder.includes(usage)) throw new TypeError(`"${usage}" is not a key usage`);
    }
    return list;
  }
  // Usages a kind of key allows, by algorithm and key type.
  function allowedUsages(name, type) {
    if (name === 'RSA-OAEP') return type === 'private' ? ['decrypt', 'unwrapKey'] : ['encrypt', 'wrapKey'];
    if (['RSASSA-PKCS1-v1_5', 'RSA-PSS', 'ECDSA', 'Ed25519'].includes(name)) {
      return type === 'private' ? ['sign'] : ['verify'];
    }
    if (name === 'ECDH' || name === 'X25519') return type === 'private' ? ['deriveKey', 'deriveBits'] : [];
    if (name === 'AES-KW') return ['wrapKey', 'unwrapKey'];
    if (aes.includes(name)) return ['encrypt', 'decrypt', 'wrapKey', 'unwrapKey'];
    if (name === 'HMAC') return ['sign', 'verify'];
    return ['deriveKey', 'deriveBits'];
  }
  function checkUsages(name, type, usages) {
    const allowed = allowedUsages(name, type);
    for (const usage of usages) {
      if (!allowed.includes(usage)) throw failure('SyntaxError', `"${usage}" is not a usage of a ${name} ${type} key`);
    }
  }
  function checkKeyFor(state, algorithmName, usage) {
    if (state.algorithm.name !== algorithmName) {
      throw failure('InvalidAccessError', `The key is a ${state.algorithm.name} key, not ${algorithmName}`);
    }
    if (!state.usages.includes(usage)) throw failure('InvalidAccessError', `The key's usages do not include "${usage}"`);
  }

  // ---- Base64url, for JWK ----
  const base64url = /^[A-Za-z0-9_-]*$/;
  function fromBase64url(text, member) {
    if (typeof text !== 'string' || !base64url.test(text) || text.length % 4 === 1) {
      throw failure('DataError', `The JWK member "${member}" is not base64url`);
    }
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const out = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
    return out;
  }
  function toBase64url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // JWK "alg" values by algorithm and hash, or by AES length.
  const jwkHashSuffix = { 'SHA-1': '1', 'SHA-256': '256', 'SHA-384': '384', 'SHA-512': '512' };
  function jwkAlg(algorithm) {
    const { name } = algorithm;
    if (name === 'HMAC') return `HS${jwkHashSuffix[algorithm.hash.name]}`;
    if (name === 'RSASSA-PKCS1-v1_5') return `RS${jwkHashSuffix[algorithm.hash.name]}`;
    if (name === 'RSA-PSS') return `PS${jwkHashSuffix[algorithm.hash.name]}`;
    if (name === 'RSA-OAEP') return algorithm.hash.name === 'SHA-1' ? 'RSA-OAEP' : `RSA-OAEP-${jwkHashSuffix[algorithm.hash.name]}`;
    if (name === 'ECDSA') return { 'P-256': 'ES256', 'P-384': 'ES384', 'P-521': 'ES512' }[algorithm.namedCurve];
    if (name === 'Ed25519') return 'Ed25519';
    if (aes.includes(name)) return `A${algorithm.length}${name.slice(4)}`;
    return undefined;
  }
  function jwkKeyType(name) {
    if (rsa.includes(name)) return 'RSA';
    if (ec.includes(name)) return 'EC';
    if (okp.includes(name)) return 'OKP';
    return 'oct';
  }

  // ---- import ----
  const formats = ['raw', 'pkcs8', 'spki', 'jwk'];
  function importKeyNow(format, keyData, algorithm, extractable, usages) {
    if (!formats.includes(format)) throw new TypeError(`"${format}" is not a key format`);
    let jwk;
    let data;
    if (format === 'jwk') {
      if (keyData === null || typeof keyData !== 'object' || ArrayBuffer.isView(keyData) || keyData instanceof ArrayBuffer) {
        throw new TypeError('A JWK must be an object');
      }
      jwk = keyData;
    } else {
      data = bufferSource(keyData, 'The key data');
    }
    const { name } = algorithm;
    const secret = aes.includes(name) || ['HMAC', 'PBKDF2', 'HKDF'].includes(name);
    if (jwk !== undefined) checkJwk(jwk, algorithm, extractable, usages);
    let key;
    if (secret) {
      key = importSecret(format, data, jwk, algorithm, extractable, usages);
    } else {
      key = importPair(format, data, jwk, algorithm, extractable, usages);
    }
    const state = keyState.get(key);
    if ((state.type === 'secret' || state.type === 'private') && state.usages.length === 0) {
      throw failure('SyntaxError', 'A secret or private key needs at least one usage');
    }
    return key;
  }

  function checkJwk(jwk, algorithm, extractable, usages) {
    const kty = jwkKeyType(algorithm.name);
    if (jwk.kty !== kty) throw failure('DataError', `The JWK's kty must be "${kty}"`);
    if (usages.length && jwk.use !== undefined) {
      const use = algorithm.name === 'RSA-OAEP' || aes.includes(algorithm.name) ? 'enc' : 'sig';
      if (algorithm.name === 'ECDH' || algorithm.name === 'X25519') {
        if (jwk.use !== 'enc') throw failure('DataError', 'The JWK\'s use does not fit the key');
      } else if (jwk.use !== use) {
        throw failure('DataError', 'The JWK\'s use does not fit the key');
      }
    }
    if (jwk.key_ops !== undefined) {
      if (!Array.isArray(jwk.key_ops)) throw failure('DataError', 'The JWK\'s key_ops must be a list');
      if (new Set(jwk.key_ops).size !== jwk.key_ops.length) throw failure('DataError', 'The JWK\'s key_ops repeat');
      for (const usage of usages) {
        if (!jwk.key_ops.includes(usage)) throw failure('DataError', `The JWK's key_ops do not allow "${usage}"`);
      }
    }
    if (jwk.ext === false && extractable) throw failure('DataError', 'The JWK is not extractable');
  }

  function importSecret(format, data, jwk, algorithm, extractable, usages) {
    const { name } = algorithm;
    checkUsages(name, 'secret', usages);
    if (name === 'PBKDF2' || name === 'HKDF') {
      if (format !== 'raw') throw failure('NotSupportedError', `A ${name} key is imported raw`);
      if (extractable) throw failure('SyntaxError', `A ${name} key cannot be extractable`);
      return makeKey('secret', false, { name }, usages, data);
    }
    if (format === 'pkcs8' || format === 'spki') throw failure('NotSupportedError', `A ${name} key has no ${format} form`);
    if (jwk !== undefined) {
      data = fromBase64url(jwk.k, 'k');
      const alg = jwk.alg;
      if (name === 'HMAC') {
        if (alg !== undefined && alg !== jwkAlg({ name, hash: algorithm.hash })) {
          throw failure('DataError', `The JWK's alg "${alg}" does not fit ${name} with ${algorithm.hash.name}`);
        }
      } else if (alg !== undefined && alg !== jwkAlg({ name, length: data.length * 8 })) {
        throw failure('DataError', `The JWK's alg "${alg}" does not fit the key`);
      }
    }
    if (name === 'HMAC') {
      const bits = data.length * 8;
      if (bits === 0) throw failure('DataError', 'An HMAC key cannot be empty');
      let length = bits;
      if (algorithm.length !== undefined) {
        if (algorithm.length > bits || algorithm.length <= bits - 8) {
          throw failure('DataError', 'The HMAC length does not fit the key data');
        }
        length = algorithm.length;
      }
      return makeKey('secret', extractable, { name, hash: algorithm.hash, length }, usages, data);
    }
    if (![16, 24, 32].includes(data.length)) throw failure('DataError', 'An AES key is 128, 192 or 256 bits long');
    return makeKey('secret', extractable, { name, length: data.length * 8 }, usages, data);
  }

  // The key algorithm of a key pair's key, from what the key data says of itself.
  function pairAlgorithm(algorithm, info) {
    const { name } = algorithm;
    const kind = rsa.includes(name) ? 'RSA' : ec.includes(name) ? 'EC' : name;
    if (info.kind !== kind) throw failure('DataError', `The key data is not a ${name} key`);
    if (kind === 'RSA') {
      return { name, modulusLength: info.modulusLength, publicExponent: info.publicExponent, hash: algorithm.hash };
    }
    if (kind === 'EC') {
      if (!curves.includes(algorithm.namedCurve)) throw failure('NotSupportedError', `The curve ${algorithm.namedCurve} is not supported`);
      if (info.curve !== algorithm.namedCurve) throw failure('DataError', `The key is on ${info.curve}, not ${algorithm.namedCurve}`);
      return { name, namedCurve: info.curve };
    }
    return { name };
  }

  function importPair(format, data, jwk, algorithm, extractable, usages) {
    const { name } = algorithm;
    const kind = rsa.includes(name) ? 'RSA' : ec.includes(name) ? 'EC' : name;
    if (ec.includes(name) && !curves.includes(algorithm.namedCurve)) {
      throw failure('NotSupportedError', `The curve ${algorithm.namedCurve} is not supported`);
    }
    let der;
    let isPrivate;
    if (format === 'spki' || format === 'pkcs8') {
      isPrivate = format === 'pkcs8';
      der = data;
    } else if (format === 'raw') {
      if (kind === 'RSA') throw failure('NotSupportedError', 'An RSA key has no raw form');
      isPrivate = false;
      let parts;
      if (kind === 'EC') {
        const size = { 'P-256': 32, 'P-384': 48, 'P-521': 66 }[algorithm.namedCurve];
        if (data.length !== 1 + 2 * size || data[0] !== 4) {
          throw failure('DataError', 'The raw key is not an uncompressed point on the curve');
        }
        parts = { x: data.subarray(1, 1 + size), y: data.subarray(1 + size) };
      } else {
        parts = { x: data };
      }
      der = run(subtleKeyFromParts, kind, algorithm.namedCurve, parts, false);
    } else {
      isPrivate = jwk.d !== undefined;
      der = run(subtleKeyFromParts, kind, kind === 'EC' ? jwkCurve(jwk, algorithm) : undefined,
                jwkParts(jwk, kind, name, algorithm), isPrivate);
    }
    const type = isPrivate ? 'private' : 'public';
    checkUsages(name, type, usages);
    const info = run(subtleKeyInfo, der, isPrivate);
    return makeKey(type, extractable, pairAlgorithm(algorithm, info), usages, { der, publicKey: info.publicKey });
  }

  function jwkCurve(jwk, algorithm) {
    if (jwk.crv !== algorithm.namedCurve) throw failure('DataError', `The JWK's crv is not ${algorithm.namedCurve}`);
    if (algorithm.name === 'ECDSA' && jwk.alg !== undefined &&
        jwk.alg !== jwkAlg({ name: 'ECDSA', namedCurve: jwk.crv })) {
      throw failure('DataError', `The JWK's alg "${jwk.alg}" does not fit the curve`);
    }
    return jwk.crv;
  }
  function jwkParts(jwk, kind, name, algorithm) {
    const members = kind === 'RSA' ? ['n', 'e', 'd', 'p', 'q', 'dp', 'dq', 'qi'] : kind === 'EC' ? ['x', 'y', 'd'] : ['x', 'd'];
    if (kind === 'RSA' && jwk.alg !== undefined && jwk.alg !== jwkAlg({ name, hash: algorithm.hash })) {
      throw failure('DataError', `The JWK's alg "${jwk.alg}" does not fit ${name} with ${algorithm.hash.name}`);
    }
    if (kind !== 'RSA' && kind !== 'EC') {
      if (jwk.crv !== name) throw failure('DataError', `The JWK's crv is not ${name}`);
      if (name === 'Ed25519' && jwk.alg !== undefined && jwk.alg !== 'Ed25519' && jwk.alg !== 'EdDSA') {
        throw failure('DataError', `The JWK's alg "${jwk.alg}" does not fit Ed25519`);
      }
    }
    const parts = {};
    for (const member of members) {
      if (jwk[member] !== undefined) parts[member] = fromBase64url(jwk[member], member);
    }
    return parts;
  }

  // ---- export ----
  function exportKeyNow(format, key) {
    if (!formats.includes(format)) throw new TypeError(`"${format}" is not a key format`);
    const state = keyOf(key, 'The key');
    const { name } = state.algorithm;
    if (name === 'PBKDF2' || name === 'HKDF') throw failure('NotSupportedError', `A ${name} key cannot be exported`);
    if (!state.extractable) throw failure('InvalidAccessError', 'The key is not extractable');
    if (state.type === 'secret') {
      if (format === 'raw') return state.data.slice().buffer;
      if (format !== 'jwk') throw failure('NotSupportedError', `A ${name} key has no ${format} form`);
      const jwk = { kty: 'oct', k: toBase64url(state.data), alg: jwkAlg(state.algorithm) };
      return finishJwk(jwk, state);
    }
    const isPrivate = state.type === 'private';
    if (format === 'spki' || format === 'pkcs8') {
      if ((format === 'pkcs8') !== isPrivate) {
        throw failure('InvalidAccessError', `A ${state.type} key has no ${format} form`);
      }
      return state.data.der.slice().buffer;
    }
    const kind = rsa.includes(name) ? 'RSA' : ec.includes(name) ? 'EC' : name;
    if (format === 'raw') {
      if (isPrivate || kind === 'RSA') throw failure('InvalidAccessError', `A ${name} ${state.type} key has no raw form`);
      const parts = run(subtleKeyParts, state.data.der, false);
      if (kind !== 'EC') return parts.x.slice().buffer;
      const point = new Uint8Array(1 + parts.x.length * 2);
      point[0] = 4;
      point.set(parts.x, 1);
      point.set(parts.y, 1 + parts.x.length);
      return point.buffer;
    }
    const parts = run(subtleKeyParts, state.data.der, isPrivate);
    const jwk = { kty: jwkKeyType(name) };
    if (kind === 'EC') jwk.crv = state.algorithm.namedCurve;
    if (kind === 'Ed25519' || kind === 'X25519') jwk.crv = name;
    for (const member of Object.keys(parts)) jwk[member] = toBase64url(parts[member]);
    const alg = jwkAlg(state.algorithm);
    if (alg !== undefined && name !== 'ECDH') jwk.alg = alg;
    return finishJwk(jwk, state);
  }
  function finishJwk(jwk, state) {
    jwk.key_ops = state.usages.slice();
    jwk.ext = state.extractable;
    return jwk;
  }

  return {
    CryptoKey, cloneKey, makeKey, keyOf, stateOf, usageList, allowedUsages, checkUsages, checkKeyFor, importKeyNow,
    exportKeyNow, pairAlgorithm, failure, run, bufferSource, dictionary, required, enforceRange, octet,
    hashBlockBits, curves, rsa, ec, okp, aes,
  };
})
