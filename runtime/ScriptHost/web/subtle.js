// crypto.subtle, CryptoKey and SubtleCrypto: the Web Cryptography standard's algorithms, their
// parameters, keys and usages checked here, the computation done by natives over the
// cryptography library. Every method settles its promise once the native has run: the work is
// done on the script's thread.
(function subtle(native, load) {
  'use strict';
  const { bytesOf } = load('basics');
  const { DOMException } = load('dom');
  const {
    digest: subtleDigest, hmac: subtleHmac, aes: subtleAes, pbkdf2: subtlePbkdf2, hkdf: subtleHkdf,
    random: subtleRandom, generateKeyPair: subtleGenerateKeyPair, keyInfo: subtleKeyInfo,
    keyFromParts: subtleKeyFromParts, keyParts: subtleKeyParts, sign: subtleSign, verify: subtleVerify,
    rsaOaep: subtleRsaOaep, derive: subtleDerive,
  } = native.natives('subtle');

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
  const unsignedLong = (value) => {
    const number = Number(value);
    if (!Number.isFinite(number)) throw new TypeError('the number must be finite');
    return Math.trunc(number) >>> 0;
  };
  const octet = (value) => Math.trunc(Number(value)) & 0xFF;
  function enforceRange(value, bits, what) {
    const number = Number(value);
    if (!Number.isFinite(number)) throw new TypeError(`${what} must be a finite number`);
    const integer = Math.trunc(number);
    if (integer < 0 || integer > 2 ** bits - 1) throw new TypeError(`${what} is out of range`);
    return integer;
  }

  // ---- algorithms ----
  const hashes = ['SHA-1', 'SHA-256', 'SHA-384', 'SHA-512'];
  const hashBlockBits = { 'SHA-1': 512, 'SHA-256': 512, 'SHA-384': 1024, 'SHA-512': 1024 };
  const curves = ['P-256', 'P-384', 'P-521'];
  const rsa = ['RSASSA-PKCS1-v1_5', 'RSA-PSS', 'RSA-OAEP'];
  const ec = ['ECDSA', 'ECDH'];
  const okp = ['Ed25519', 'X25519'];
  const aes = ['AES-CTR', 'AES-CBC', 'AES-GCM', 'AES-KW'];
  // The algorithms each operation takes, with how their parameters are read.
  const operations = {
    digest: Object.fromEntries(hashes.map((h) => [h, () => ({})])),
    generateKey: {
      ...Object.fromEntries(rsa.map((n) => [n, rsaKeyGenParams])),
      ...Object.fromEntries(ec.map((n) => [n, ecParams])),
      ...Object.fromEntries(okp.map((n) => [n, () => ({})])),
      ...Object.fromEntries(aes.map((n) => [n, aesLengthParams])),
      HMAC: hmacParams,
    },
    importKey: {
      ...Object.fromEntries(rsa.map((n) => [n, hashParams])),
      ...Object.fromEntries(ec.map((n) => [n, ecParams])),
      ...Object.fromEntries([...okp, ...aes, 'PBKDF2', 'HKDF'].map((n) => [n, () => ({})])),
      HMAC: hmacParams,
    },
    sign: {
      'RSASSA-PKCS1-v1_5': () => ({}),
      'RSA-PSS': (a) => ({ saltLength: enforceRange(required(a, 'saltLength', 'RSA-PSS'), 32, 'saltLength') }),
      ECDSA: hashParams,
      Ed25519: () => ({}),
      HMAC: () => ({}),
    },
    encrypt: {
      'RSA-OAEP': (a) => (a.label === undefined ? {} : { label: bufferSource(a.label, 'label') }),
      'AES-CTR': (a) => ({
        counter: bufferSource(required(a, 'counter', 'AES-CTR'), 'counter'),
        length: octet(required(a, 'length', 'AES-CTR')),
      }),
      'AES-CBC': (a) => ({ iv: bufferSource(required(a, 'iv', 'AES-CBC'), 'iv') }),
      'AES-GCM': (a) => ({
        iv: bufferSource(required(a, 'iv', 'AES-GCM'), 'iv'),
        additionalData: a.additionalData === undefined ? undefined : bufferSource(a.additionalData, 'additionalData'),
        tagLength: a.tagLength === undefined ? undefined : octet(a.tagLength),
      }),
    },
    deriveBits: {
      ECDH: (a) => ({ public: required(a, 'public', 'ECDH') }),
      X25519: (a) => ({ public: required(a, 'public', 'X25519') }),
      HKDF: (a) => ({
        ...hashParams(a),
        salt: bufferSource(required(a, 'salt', 'HKDF'), 'salt'),
        info: bufferSource(required(a, 'info', 'HKDF'), 'info'),
      }),
      PBKDF2: (a) => ({
        ...hashParams(a),
        salt: bufferSource(required(a, 'salt', 'PBKDF2'), 'salt'),
        iterations: enforceRange(required(a, 'iterations', 'PBKDF2'), 32, 'iterations'),
      }),
    },
    getKeyLength: {
      ...Object.fromEntries(aes.map((n) => [n, aesLengthParams])),
      HMAC: hmacParams,
      HKDF: () => ({}),
      PBKDF2: () => ({}),
    },
    wrapKey: { 'AES-KW': () => ({}) },
  };
  operations.verify = operations.sign;
  operations.decrypt = operations.encrypt;
  operations.unwrapKey = operations.wrapKey;

  function rsaKeyGenParams(a) {
    const exponent = required(a, 'publicExponent', a.name);
    if (!(exponent instanceof Uint8Array)) throw new TypeError('publicExponent must be a Uint8Array');
    return {
      modulusLength: enforceRange(required(a, 'modulusLength', a.name), 32, 'modulusLength'),
      publicExponent: exponent.slice(),
      ...hashParams(a),
    };
  }
  function ecParams(a) { return { namedCurve: `${required(a, 'namedCurve', a.name)}` }; }
  function aesLengthParams(a) { return { length: enforceRange(required(a, 'length', a.name), 16, 'length') }; }
  function hmacParams(a) {
    const out = hashParams(a);
    if (a.length !== undefined) out.length = enforceRange(a.length, 32, 'length');
    return out;
  }
  function hashParams(a) {
    return { hash: normalize('digest', required(a, 'hash', a.name)) };
  }

  // The standard's "normalize an algorithm": the registered name, matched without regard to
  // case, and the parameters the operation reads.
  function normalize(operation, algorithm) {
    const object = typeof algorithm === 'string' ? { name: algorithm } : dictionary(algorithm, 'The algorithm');
    if (typeof algorithm !== 'string' && (algorithm === null || algorithm === undefined)) {
      throw new TypeError('The algorithm must be a string or an object');
    }
    const name = `${required(object, 'name', 'The algorithm')}`;
    const table = operations[operation];
    const registered = Object.keys(table).find((n) => n.toUpperCase() === name.toUpperCase());
    if (registered === undefined) throw failure('NotSupportedError', `${name} does not support ${operation}`);
    return { name: registered, ...table[registered]({ ...{ name: registered }, ...pick(object) }) };
  }
  // The members of a dictionary, read once each (a getter runs once).
  function pick(object) {
    const out = {};
    for (const member of ['hash', 'namedCurve', 'length', 'modulusLength', 'publicExponent', 'saltLength', 'label',
                          'counter', 'iv', 'additionalData', 'tagLength', 'public', 'salt', 'info', 'iterations']) {
      const value = object[member];
      if (value !== undefined) out[member] = value;
    }
    return out;
  }

  // ---- CryptoKey ----
  const usageOrder = ['encrypt', 'decrypt', 'sign', 'verify', 'deriveKey', 'deriveBits', 'wrapKey', 'unwrapKey'];
  const keyState = new WeakMap();
  let constructing = false;
  function keyOf(value, what) {
    const state = keyState.get(value);
    if (state === undefined) throw new TypeError(`${what} must be a CryptoKey`);
    return state;
  }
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

  // ---- operations ----
  function pairKind(name) { return name === 'ECDSA' ? 'ECDSA' : name; }

  function signNow(algorithm, key, data, signature) {
    const state = keyOf(key, 'The key');
    const { name } = algorithm;
    const usage = signature === undefined ? 'sign' : 'verify';
    checkKeyFor(state, name, usage);
    if (name === 'HMAC') {
      return signature === undefined ? run(subtleHmac, state.algorithm.hash.name, state.data, data).buffer
          : run(subtleHmac, state.algorithm.hash.name, state.data, data, signature);
    }
    const hash = name === 'ECDSA' ? algorithm.hash.name : state.algorithm.hash ? state.algorithm.hash.name : '';
    const salt = algorithm.saltLength === undefined ? 0 : algorithm.saltLength;
    if (signature === undefined) return run(subtleSign, pairKind(name), hash, state.data.der, data, salt).buffer;
    return run(subtleVerify, pairKind(name), hash, state.data.der, data, signature, salt);
  }

  function cipherNow(encrypt, algorithm, key, data) {
    const state = keyOf(key, 'The key');
    const { name } = algorithm;
    checkKeyFor(state, name, encrypt ? 'encrypt' : 'decrypt');
    return cipherWith(encrypt, algorithm, state, data);
  }
  // The cipher itself, once the key has been checked for the operation.
  function cipherWith(encrypt, algorithm, state, data) {
    const { name } = algorithm;
    if (name === 'RSA-OAEP') {
      return run(subtleRsaOaep, encrypt, state.algorithm.hash.name, state.data.der, data, algorithm.label).buffer;
    }
    if (name === 'AES-CBC') {
      if (algorithm.iv.length !== 16) throw failure('OperationError', 'The AES-CBC iv must be 16 bytes');
      return run(subtleAes, 'cbc', encrypt, state.data, algorithm.iv, data).buffer;
    }
    if (name === 'AES-CTR') {
      if (algorithm.counter.length !== 16) throw failure('OperationError', 'The AES-CTR counter must be 16 bytes');
      if (algorithm.length === 0 || algorithm.length > 128) {
        throw failure('OperationError', 'The AES-CTR length must be from 1 to 128 bits');
      }
      return run(subtleAes, 'ctr', encrypt, state.data, algorithm.counter, data, undefined, 0, algorithm.length).buffer;
    }
    const tagLength = algorithm.tagLength === undefined ? 128 : algorithm.tagLength;
    if (![32, 64, 96, 104, 112, 120, 128].includes(tagLength)) {
      throw failure('OperationError', `${tagLength} is not an AES-GCM tag length`);
    }
    if (algorithm.iv.length === 0) throw failure('OperationError', 'The AES-GCM iv cannot be empty');
    return run(subtleAes, 'gcm', encrypt, state.data, algorithm.iv, data, algorithm.additionalData, tagLength).buffer;
  }

  function deriveBitsNow(algorithm, key, length, usage) {
    const state = keyOf(key, 'The key');
    const { name } = algorithm;
    checkKeyFor(state, name, usage);
    if (length !== null && length !== undefined) length = enforceRange(length, 32, 'length');
    if (name === 'ECDH' || name === 'X25519') {
      const peer = keyState.get(algorithm.public);
      if (peer === undefined) throw new TypeError(`The ${name} public member must be a CryptoKey`);
      if (peer.type !== 'public') throw failure('InvalidAccessError', `The ${name} public key must be a public key`);
      if (peer.algorithm.name !== name) throw failure('InvalidAccessError', `The public key is not a ${name} key`);
      if (name === 'ECDH' && peer.algorithm.namedCurve !== state.algorithm.namedCurve) {
        throw failure('InvalidAccessError', 'The public key is on another curve');
      }
      const secret = run(subtleDerive, state.data.der, peer.data.der);
      if (length === null || length === undefined) return secret.buffer;
      if (length > secret.length * 8) throw failure('OperationError', 'The length is longer than the shared secret');
      return truncateBits(secret, length).buffer;
    }
    if (length === null || length === undefined) throw failure('OperationError', `${name} needs a length`);
    if (length % 8 !== 0) throw failure('OperationError', `The ${name} length must be a multiple of 8`);
    if (name === 'HKDF') return run(subtleHkdf, algorithm.hash.name, state.data, algorithm.salt, algorithm.info, length / 8).buffer;
    if (algorithm.iterations === 0) throw failure('OperationError', 'PBKDF2 needs at least one iteration');
    return run(subtlePbkdf2, algorithm.hash.name, state.data, algorithm.salt, algorithm.iterations, length / 8).buffer;
  }
  function truncateBits(bytes, bits) {
    const out = bytes.slice(0, Math.ceil(bits / 8));
    if (bits % 8) out[out.length - 1] &= 0xFF << (8 - (bits % 8));
    return out;
  }

  // The length a derived key asks for, or null.
  function keyLength(algorithm) {
    const { name } = algorithm;
    if (aes.includes(name)) {
      if (![128, 192, 256].includes(algorithm.length)) throw failure('OperationError', 'An AES key is 128, 192 or 256 bits long');
      return algorithm.length;
    }
    if (name === 'HMAC') {
      if (algorithm.length === 0) throw new TypeError('An HMAC key cannot be empty');
      return algorithm.length === undefined ? hashBlockBits[algorithm.hash.name] : algorithm.length;
    }
    return null;
  }

  function generateKeyNow(algorithm, extractable, usages) {
    const { name } = algorithm;
    if (aes.includes(name) || name === 'HMAC') {
      checkUsages(name, 'secret', usages);
      let bits;
      if (name === 'HMAC') {
        bits = algorithm.length === undefined ? hashBlockBits[algorithm.hash.name] : algorithm.length;
        if (bits === 0) throw failure('OperationError', 'An HMAC key cannot be empty');
      } else {
        bits = algorithm.length;
        if (![128, 192, 256].includes(bits)) throw failure('OperationError', 'An AES key is 128, 192 or 256 bits long');
      }
      const data = truncateBits(run(subtleRandom, Math.ceil(bits / 8)), bits);
      const keyAlgorithm = name === 'HMAC' ? { name, hash: algorithm.hash, length: bits } : { name, length: bits };
      if (usages.length === 0) throw failure('SyntaxError', 'A secret key needs at least one usage');
      return makeKey('secret', extractable, keyAlgorithm, usages, data);
    }
    checkUsages(name, 'private', usages.filter((u) => !allowedUsages(name, 'public').includes(u)));
    checkUsages(name, 'public', usages.filter((u) => !allowedUsages(name, 'private').includes(u)));
    let pair;
    if (rsa.includes(name)) {
      pair = run(subtleGenerateKeyPair, 'RSA', algorithm.modulusLength, algorithm.publicExponent);
    } else if (ec.includes(name)) {
      if (!curves.includes(algorithm.namedCurve)) throw failure('NotSupportedError', `The curve ${algorithm.namedCurve} is not supported`);
      pair = run(subtleGenerateKeyPair, 'EC', algorithm.namedCurve);
    } else {
      pair = run(subtleGenerateKeyPair, name);
    }
    const info = run(subtleKeyInfo, pair[0], true);
    const keyAlgorithm = pairAlgorithm(algorithm, info);
    const privateUsages = usages.filter((u) => allowedUsages(name, 'private').includes(u));
    if (privateUsages.length === 0) throw failure('SyntaxError', 'The private key needs at least one usage');
    const publicUsages = usages.filter((u) => allowedUsages(name, 'public').includes(u));
    return {
      privateKey: makeKey('private', extractable, keyAlgorithm, privateUsages, { der: pair[0], publicKey: pair[1] }),
      // A public key is always extractable.
      publicKey: makeKey('public', true, keyAlgorithm, publicUsages, { der: pair[1] }),
    };
  }

  const encoder = new (load('basics').TextEncoder)();
  const decoder = new (load('basics').TextDecoder)();

  function wrapKeyNow(format, key, wrappingKey, wrapAlgorithm) {
    const wrapping = keyOf(wrappingKey, 'The wrapping key');
    checkKeyFor(wrapping, wrapAlgorithm.name, 'wrapKey');
    const exported = exportKeyNow(format, key);
    const bytes = format === 'jwk' ? encoder.encode(JSON.stringify(exported)) : new Uint8Array(exported);
    if (wrapAlgorithm.name === 'AES-KW') return run(subtleAes, 'kw', true, wrapping.data, undefined, bytes).buffer;
    return cipherWith(true, wrapAlgorithm, wrapping, bytes);
  }
  function unwrapKeyNow(format, wrapped, unwrappingKey, unwrapAlgorithm, keyAlgorithm, extractable, usages) {
    const unwrapping = keyOf(unwrappingKey, 'The unwrapping key');
    checkKeyFor(unwrapping, unwrapAlgorithm.name, 'unwrapKey');
    const bytes = new Uint8Array(unwrapAlgorithm.name === 'AES-KW'
        ? run(subtleAes, 'kw', false, unwrapping.data, undefined, wrapped).buffer
        : cipherWith(false, unwrapAlgorithm, unwrapping, wrapped));
    let keyData = bytes;
    if (format === 'jwk') {
      try {
        keyData = JSON.parse(decoder.decode(bytes));
      } catch (_) {
        throw failure('DataError', 'The unwrapped key is not a JWK');
      }
    }
    return importKeyNow(format, keyData, keyAlgorithm, extractable, usages);
  }
  // For wrapKey and unwrapKey: AES-KW, or any algorithm that encrypts.
  function normalizeWrap(algorithm) {
    try {
      return normalize('wrapKey', algorithm);
    } catch (error) {
      if (!(error instanceof DOMException) || error.name !== 'NotSupportedError') throw error;
      return normalize('encrypt', algorithm);
    }
  }

  // ---- SubtleCrypto ----
  function requireArguments(count, actual, what) {
    if (actual < count) throw new TypeError(`SubtleCrypto.${what}: ${count} arguments required`);
  }
  // The result as a promise, whatever the body throws turned into its rejection.
  const settle = (body) => new Promise((resolve) => resolve(body()));
  let subtleConstructing = false;
  class SubtleCrypto {
    constructor() {
      if (!subtleConstructing) throw new TypeError('Illegal constructor');
    }
    digest(algorithm, data) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(2, args, 'digest');
        const normalized = normalize('digest', algorithm);
        return run(subtleDigest, normalized.name, bytesOf(bufferSourceView(data), 'data')).buffer;
      });
    }
    generateKey(algorithm, extractable, keyUsages) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(3, args, 'generateKey');
        const usages = usageList(keyUsages);
        return generateKeyNow(normalize('generateKey', algorithm), Boolean(extractable), usages);
      });
    }
    importKey(format, keyData, algorithm, extractable, keyUsages) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(5, args, 'importKey');
        const usages = usageList(keyUsages);
        return importKeyNow(`${format}`, keyData, normalize('importKey', algorithm), Boolean(extractable), usages);
      });
    }
    exportKey(format, key) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(2, args, 'exportKey');
        return exportKeyNow(`${format}`, key);
      });
    }
    sign(algorithm, key, data) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(3, args, 'sign');
        const bytes = bufferSource(data, 'data');
        return signNow(normalize('sign', algorithm), key, bytes);
      });
    }
    verify(algorithm, key, signature, data) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(4, args, 'verify');
        const signatureBytes = bufferSource(signature, 'signature');
        const bytes = bufferSource(data, 'data');
        return signNow(normalize('verify', algorithm), key, bytes, signatureBytes);
      });
    }
    encrypt(algorithm, key, data) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(3, args, 'encrypt');
        const bytes = bufferSource(data, 'data');
        return cipherNow(true, normalize('encrypt', algorithm), key, bytes);
      });
    }
    decrypt(algorithm, key, data) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(3, args, 'decrypt');
        const bytes = bufferSource(data, 'data');
        return cipherNow(false, normalize('decrypt', algorithm), key, bytes);
      });
    }
    deriveBits(algorithm, baseKey, length = null) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(2, args, 'deriveBits');
        return deriveBitsNow(normalize('deriveBits', algorithm), baseKey, length, 'deriveBits');
      });
    }
    deriveKey(algorithm, baseKey, derivedKeyType, extractable, keyUsages) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(5, args, 'deriveKey');
        const usages = usageList(keyUsages);
        const normalized = normalize('deriveBits', algorithm);
        const importAlgorithm = normalize('importKey', derivedKeyType);
        const length = keyLength(normalize('getKeyLength', derivedKeyType));
        const bits = deriveBitsNow(normalized, baseKey, length, 'deriveKey');
        return importKeyNow('raw', bits, importAlgorithm, Boolean(extractable), usages);
      });
    }
    wrapKey(format, key, wrappingKey, wrapAlgorithm) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(4, args, 'wrapKey');
        const normalized = normalizeWrap(wrapAlgorithm);
        return wrapKeyNow(`${format}`, key, wrappingKey, normalized);
      });
    }
    unwrapKey(format, wrappedKey, unwrappingKey, unwrapAlgorithm, unwrappedKeyAlgorithm, extractable, keyUsages) {
      const args = arguments.length;
      return settle(() => {
        requireArguments(7, args, 'unwrapKey');
        const bytes = bufferSource(wrappedKey, 'wrappedKey');
        const usages = usageList(keyUsages);
        const normalized = normalizeWrap(unwrapAlgorithm);
        const keyAlgorithm = normalize('importKey', unwrappedKeyAlgorithm);
        return unwrapKeyNow(`${format}`, bytes, unwrappingKey, normalized, keyAlgorithm, Boolean(extractable), usages);
      });
    }
  }
  Object.defineProperty(SubtleCrypto.prototype, Symbol.toStringTag, { value: 'SubtleCrypto', configurable: true });
  // digest reads its data without copying it: the digest is taken before anything else runs.
  function bufferSourceView(value) {
    if (!(value instanceof ArrayBuffer) && !ArrayBuffer.isView(value)) {
      throw new TypeError('data must be an ArrayBuffer or a view of one');
    }
    return value;
  }

  subtleConstructing = true;
  const subtle = new SubtleCrypto();
  subtleConstructing = false;

  return { subtle, SubtleCrypto, CryptoKey, cloneKey };
})
