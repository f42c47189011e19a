// crypto.subtle and SubtleCrypto: the Web Cryptography standard's algorithms and their
// parameters checked here, the computation done by natives over the cryptography library. Every
// method settles its promise once the native has run: the work is done on the script's thread.
(function subtle(native, load) {
  'use strict';
  const { bytesOf } = load('basics');
  const { DOMException } = load('dom');
  const {
    digest: subtleDigest, hmac: subtleHmac, aes: subtleAes, pbkdf2: subtlePbkdf2, hkdf: subtleHkdf,
    random: subtleRandom, generateKeyPair: subtleGenerateKeyPair, keyInfo: subtleKeyInfo, sign: subtleSign,
    verify: subtleVerify, rsaOaep: subtleRsaOaep, derive: subtleDerive,
  } = native.natives('subtle');
  const {
    makeKey, keyOf, stateOf, usageList, allowedUsages, checkUsages, checkKeyFor, importKeyNow, exportKeyNow, pairAlgorithm,
    failure, run, bufferSource, dictionary, required, enforceRange, octet, hashBlockBits, curves, rsa, ec, okp, aes,
  } = load('cryptokeys');

  // ---- algorithms ----
  const hashes = ['SHA-1', 'SHA-256', 'SHA-384', 'SHA-512'];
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
      const peer = stateOf(algorithm.public);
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

  return { subtle, SubtleCrypto };
})

