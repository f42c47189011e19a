// crypto.subtle against the standards' published vectors, round trips through every key format,
// and the errors the Web Cryptography standard names.

#include "WebGlobalsFixture.h"

namespace orvanta {
namespace {

// Put in front of each script below, so its four names are already taken at the script's top level
// and can't be declared there again. hex ignores white space and reads pairs of digits. It fails
// on empty text, because match then gives null, which is why the scripts write new Uint8Array(0)
// for empty data. toHex pads each byte to two digits, so 10 becomes '0a' and the strings can be
// compared and sliced at two characters a byte. The tests wrap this pointer in std::string because
// two character pointers can't be joined with +.
constexpr const char* kHex = R"JS(
const hex = (text) => new Uint8Array(text.replace(/\s+/g, '').match(/../g).map((b) => parseInt(b, 16)));
const toHex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
const utf8 = (text) => new TextEncoder().encode(text);
const subtle = crypto.subtle;
)JS";

// Each function here is deterministic, so its output can be compared with a fixed string. The
// digest table also varies how the algorithm is named: in upper case, in lower case and as an
// object, all of which must resolve alike. The view check hashes elements 1 to 3 of [0, 97, 98,
// 99, 0], which are the bytes of 'abc', and so expects the same SHA-1 as the first row. Hashing
// the whole underlying buffer would take in the two zeros and give another digest.
TEST_F(WebGlobalsTest, SubtleDigestsAndMacsMatchPublishedVectors) {
  // The HMAC key's length is in bits: 'Jefe' is 4 bytes, hence 32. bad is a view over mac's own
  // buffer and not a copy, so flipping its bit changes mac too; the checks that need the true tag
  // must stay above that line. deriveBits also counts in bits: 160 gives the 20 bytes of one SHA-1
  // block, 512 gives 64 bytes from two SHA-256 blocks, and 336 gives 42 bytes, so HKDF has to cut
  // its second 32-byte block down to 10. The PBKDF2 and HKDF keys are imported as not extractable,
  // as the standard demands.
  EXPECT_NO_FAILURES(failuresOf(std::string(kHex) + R"JS(
    const digests = [
      ['SHA-1', 'a9993e364706816aba3e25717850c26c9cd0d89d'],
      ['SHA-256', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
      ['sha-384', 'cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7'],
      [{ name: 'SHA-512' }, 'ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f'],
    ];
    for (const [algorithm, expected] of digests) {
      const out = await subtle.digest(algorithm, utf8('abc'));
      check('digest gives an ArrayBuffer', out instanceof ArrayBuffer);
      same('digest ' + JSON.stringify(algorithm), toHex(out), expected);
    }
    same('digest of a view reads only the view', toHex(await subtle.digest('SHA-1', new Uint8Array([0, 97, 98, 99, 0]).subarray(1, 4))),
         'a9993e364706816aba3e25717850c26c9cd0d89d');

    // RFC 4231, case 2.
    const jefe = await subtle.importKey('raw', utf8('Jefe'), { name: 'HMAC', hash: 'SHA-256' }, true, ['sign', 'verify']);
    same('HMAC key algorithm', jefe.algorithm, { name: 'HMAC', hash: { name: 'SHA-256' }, length: 32 });
    const mac = await subtle.sign('HMAC', jefe, utf8('what do ya want for nothing?'));
    same('HMAC-SHA-256', toHex(mac), '5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843');
    same('HMAC verifies', await subtle.verify('HMAC', jefe, mac, utf8('what do ya want for nothing?')), true);
    const bad = new Uint8Array(mac); bad[0] ^= 1;
    same('HMAC refuses a changed tag', await subtle.verify('HMAC', jefe, bad, utf8('what do ya want for nothing?')), false);

    // RFC 6070 and RFC 7914 for PBKDF2, RFC 5869 case 1 for HKDF.
    const password = await subtle.importKey('raw', utf8('password'), 'PBKDF2', false, ['deriveBits']);
    same('PBKDF2-SHA-1', toHex(await subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-1', salt: utf8('salt'), iterations: 2 }, password, 160)),
         'ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957');
    const passwd = await subtle.importKey('raw', utf8('passwd'), 'PBKDF2', false, ['deriveBits']);
    same('PBKDF2-SHA-256 through the shell kernel',
         toHex(await subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: utf8('salt'), iterations: 1 }, passwd, 512)),
         '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783');
    const ikm = await subtle.importKey('raw', hex('0b'.repeat(22)), 'HKDF', false, ['deriveBits']);
    same('HKDF-SHA-256', toHex(await subtle.deriveBits({ name: 'HKDF', hash: 'SHA-256', salt: hex('000102030405060708090a0b0c'),
                                                     info: hex('f0f1f2f3f4f5f6f7f8f9') }, ikm, 336)),
         '3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865');
  )JS"));
}

// The table compares just as many digits as expected holds, because outputs differ in length.
// AES-CBC pads a full 16-byte block with another whole block, giving 32 bytes, and the vector
// covers the first 16. AES-CTR adds nothing. For AES-GCM the 64 digits cover 16 bytes of
// ciphertext and the 16-byte tag that follows by default. Decryption then takes the whole of out,
// so the padding or tag that the prefix may leave unchecked must also be right for the plaintext
// to come back.
TEST_F(WebGlobalsTest, SubtleCiphersMatchPublishedVectors) {
  // With 8 counter bits, a start of ff makes the second block use 00, so slicing off the first 32
  // digits must leave what a counter of zero gives; a carry would have used 0100. With 1 bit there
  // are two counter values, enough for 32 bytes, so 48 bytes would reuse one and is refused.
  // AES-KW adds 8 bytes, turning a 16-byte key into 24. tampered shares wrapped's buffer, so the
  // good unwrap has to come before the bit is flipped. A 96-bit tag is 12 bytes, added to 4 of
  // text.
  EXPECT_NO_FAILURES(failuresOf(std::string(kHex) + R"JS(
    const nistKey = hex('2b7e151628aed2a6abf7158809cf4f3c');
    const block = hex('6bc1bee22e409f96e93d7e117393172a');
    const cases = [
      // [algorithm, key, plaintext, expected ciphertext (prefix)] from SP 800-38A and the GCM paper
      [{ name: 'AES-CBC', iv: hex('000102030405060708090a0b0c0d0e0f') }, nistKey, block, '7649abac8119b246cee98e9b12e9197d'],
      [{ name: 'AES-CTR', counter: hex('f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff'), length: 128 }, nistKey, block, '874d6191b620e3261bef6864990db6ce'],
      [{ name: 'AES-GCM', iv: new Uint8Array(12) }, new Uint8Array(16), new Uint8Array(16),
       '0388dace60b6a392f328c2b971b2fe78ab6e47d42cec13bdf53a67b21257bddf'],
    ];
    for (const [algorithm, keyBytes, plain, expected] of cases) {
      const key = await subtle.importKey('raw', keyBytes, algorithm.name, false, ['encrypt', 'decrypt']);
      const out = await subtle.encrypt(algorithm, key, plain);
      same(algorithm.name + ' encrypts', toHex(out).slice(0, expected.length), expected);
      same(algorithm.name + ' decrypts', toHex(await subtle.decrypt(algorithm, key, out)), toHex(plain));
    }
    // A counter of 8 bits wraps within those bits, where a whole-block counter would carry.
    const ctrKey = await subtle.importKey('raw', nistKey, 'AES-CTR', false, ['encrypt']);
    const wrapping = await subtle.encrypt({ name: 'AES-CTR', counter: hex('000000000000000000000000000000ff'), length: 8 }, ctrKey, new Uint8Array(32));
    const second = await subtle.encrypt({ name: 'AES-CTR', counter: hex('00000000000000000000000000000000'), length: 8 }, ctrKey, new Uint8Array(16));
    same('AES-CTR wraps the counter bits only', toHex(wrapping).slice(32), toHex(second));
    await rejects('AES-CTR refuses a counter that comes round again',
                  subtle.encrypt({ name: 'AES-CTR', counter: new Uint8Array(16), length: 1 }, ctrKey, new Uint8Array(48)), 'OperationError');

    // RFC 3394, 4.1.
    const kek = await subtle.importKey('raw', hex('000102030405060708090a0b0c0d0e0f'), 'AES-KW', false, ['wrapKey', 'unwrapKey']);
    const inner = await subtle.importKey('raw', hex('00112233445566778899aabbccddeeff'), 'AES-GCM', true, ['encrypt']);
    const wrapped = await subtle.wrapKey('raw', inner, kek, 'AES-KW');
    same('AES-KW', toHex(wrapped), '1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5');
    const unwrapped = await subtle.unwrapKey('raw', wrapped, kek, 'AES-KW', 'AES-GCM', true, ['decrypt']);
    same('AES-KW unwraps', toHex(await subtle.exportKey('raw', unwrapped)), '00112233445566778899aabbccddeeff');
    const tampered = new Uint8Array(wrapped); tampered[3] ^= 1;
    await rejects('AES-KW refuses altered data', subtle.unwrapKey('raw', tampered, kek, 'AES-KW', 'AES-GCM', true, ['decrypt']), 'OperationError');

    const gcm = await subtle.importKey('raw', new Uint8Array(32), 'AES-GCM', false, ['encrypt', 'decrypt']);
    const sealed = new Uint8Array(await subtle.encrypt({ name: 'AES-GCM', iv: new Uint8Array(12), additionalData: utf8('hdr'), tagLength: 96 }, gcm, utf8('text')));
    same('AES-GCM with a 96-bit tag', sealed.length, 4 + 12);
    await rejects('AES-GCM refuses other additional data',
                  subtle.decrypt({ name: 'AES-GCM', iv: new Uint8Array(12), additionalData: utf8('HDR'), tagLength: 96 }, gcm, sealed), 'OperationError');
    const cbc = await subtle.importKey('raw', nistKey, 'AES-CBC', false, ['decrypt']);
    await rejects('AES-CBC refuses bad padding', subtle.decrypt({ name: 'AES-CBC', iv: new Uint8Array(16) }, cbc, new Uint8Array(16)), 'OperationError');
  )JS"));
}

// Ed25519 signatures are deterministic, so signing can be checked against fixed bytes, which the
// randomised ECDSA and RSA-PSS don't allow. The private key comes in as a JWK, whose members are
// base64url: b64url takes btoa's output, swaps + and / for - and _, and strips the padding, so 32
// bytes give 43 characters and not 44. The public key takes the raw format instead, and the
// verification there uses the published signature, so it doesn't depend on the signing half being
// right.
TEST_F(WebGlobalsTest, SubtleCurveKeysMatchPublishedVectors) {
  // The JWK carries both halves of the key, and the import must check that they belong together:
  // the right d with an x of 32 zero bytes is a DataError, not a key that signs under the wrong
  // public half. For X25519, bob is imported with no usages, because a public key in a key
  // agreement is passed as a parameter and has no operation of its own. Asking for 256 bits gives
  // the full shared secret of 32 bytes; leaving the length out must give the same size, which is
  // 64 hex digits.
  EXPECT_NO_FAILURES(failuresOf(std::string(kHex) + R"JS(
    const b64url = (bytes) => btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    // RFC 8032, 7.1, test 1.
    const d = hex('9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60');
    const x = hex('d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a');
    const signing = await subtle.importKey('jwk', { kty: 'OKP', crv: 'Ed25519', d: b64url(d), x: b64url(x) }, 'Ed25519', true, ['sign']);
    same('Ed25519', toHex(await subtle.sign('Ed25519', signing, new Uint8Array(0))),
         'e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b');
    const verifying = await subtle.importKey('raw', x, 'Ed25519', true, ['verify']);
    same('Ed25519 verifies', await subtle.verify('Ed25519', verifying,
         hex('e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b'),
         new Uint8Array(0)), true);
    same('raw export of the public key', toHex(await subtle.exportKey('raw', verifying)), toHex(x));
    await rejects('a JWK whose x is not its d\'s', subtle.importKey('jwk', { kty: 'OKP', crv: 'Ed25519', d: b64url(d), x: b64url(new Uint8Array(32)) },
                                                               'Ed25519', true, ['sign']), 'DataError');

    // RFC 7748, 6.1.
    const alice = await subtle.importKey('jwk', { kty: 'OKP', crv: 'X25519', d: b64url(hex('77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a')) },
                                         'X25519', false, ['deriveBits']);
    const bob = await subtle.importKey('raw', hex('de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f'), 'X25519', false, []);
    same('X25519', toHex(await subtle.deriveBits({ name: 'X25519', public: bob }, alice, 256)),
         '4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742');
    same('X25519 without a length', toHex(await subtle.deriveBits({ name: 'X25519', public: bob }, alice)).length, 64);
  )JS"));
}

// The third column is the signature's size in bytes: two numbers of the curve's width for ECDSA,
// so 64, 96 and, with 521 bits rounded up to 66 bytes, 132; the modulus for RSA, 1024 / 8 = 128.
// Each imported key is tested against its original partner: the new public key checks the old
// signature, and the old public key checks a new signature. An export that was wrong in the same
// way in both halves would still fail. Signatures are verified and not compared, since some
// schemes are randomised.
TEST_F(WebGlobalsTest, SubtleKeysRoundTripThroughEveryFormat) {
  // An uncompressed P-256 point is a 4 and two 32-byte coordinates, 65 bytes. 100 bits of ECDH
  // output need 13 bytes. HMAC with SHA-512 defaults to its 128-byte block, 1024 bits. RSA-OAEP
  // with 2048 bits and SHA-256 holds at most 256 - 2 * 32 - 2 = 190 bytes: the JWK of the 128-bit
  // key fits, with 22 characters of key text, while the 1024-bit key needs 171 characters before
  // the JWK's other members and is refused. The OAEP pair is generated as not extractable, which
  // the pkcs8 export relies on.
  EXPECT_NO_FAILURES(failuresOf(std::string(kHex) + R"JS(
    const message = utf8('message');
    const signers = [
      [{ name: 'ECDSA', namedCurve: 'P-256' }, { name: 'ECDSA', hash: 'SHA-256' }, 64],
      [{ name: 'ECDSA', namedCurve: 'P-384' }, { name: 'ECDSA', hash: 'SHA-384' }, 96],
      [{ name: 'ECDSA', namedCurve: 'P-521' }, { name: 'ECDSA', hash: 'SHA-512' }, 132],
      [{ name: 'RSASSA-PKCS1-v1_5', modulusLength: 1024, publicExponent: new Uint8Array([1, 0, 1]), hash: 'SHA-256' }, 'RSASSA-PKCS1-v1_5', 128],
      [{ name: 'RSA-PSS', modulusLength: 1024, publicExponent: new Uint8Array([1, 0, 1]), hash: 'SHA-1' }, { name: 'RSA-PSS', saltLength: 20 }, 128],
      ['Ed25519', 'Ed25519', 64],
    ];
    for (const [generate, params, size] of signers) {
      const what = generate.name || generate;
      const { privateKey, publicKey } = await subtle.generateKey(generate, true, ['sign', 'verify']);
      same(what + ' key types', [privateKey.type, publicKey.type, privateKey.usages, publicKey.usages, publicKey.extractable],
           ['private', 'public', ['sign'], ['verify'], true]);
      const signature = await subtle.sign(params, privateKey, message);
      same(what + ' signature length', signature.byteLength, size);
      for (const [format, privateFormat] of [['spki', 'pkcs8'], ['jwk', 'jwk']]) {
        const importParams = generate;
        const exportedPublic = await subtle.exportKey(format, publicKey);
        const exportedPrivate = await subtle.exportKey(privateFormat, privateKey);
        const publicAgain = await subtle.importKey(format, exportedPublic, importParams, true, ['verify']);
        const privateAgain = await subtle.importKey(privateFormat, exportedPrivate, importParams, true, ['sign']);
        same(what + ' ' + format + ' keeps the algorithm', publicAgain.algorithm, publicKey.algorithm);
        same(what + ' verifies after ' + format, await subtle.verify(params, publicAgain, signature, message), true);
        same(what + ' signs after ' + privateFormat,
             await subtle.verify(params, publicKey, await subtle.sign(params, privateAgain, message), message), true);
      }
      same(what + ' refuses another message', await subtle.verify(params, publicKey, signature, utf8('other')), false);
    }
    const ecdsa = await subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, true, ['sign', 'verify']);
    const rawPoint = new Uint8Array(await subtle.exportKey('raw', ecdsa.publicKey));
    same('raw EC point', [rawPoint.length, rawPoint[0]], [65, 4]);
    const jwk = await subtle.exportKey('jwk', ecdsa.privateKey);
    same('EC JWK members', [jwk.kty, jwk.crv, typeof jwk.d, jwk.key_ops, jwk.ext], ['EC', 'P-256', 'string', ['sign'], true]);

    const oaep = await subtle.generateKey({ name: 'RSA-OAEP', modulusLength: 2048, publicExponent: new Uint8Array([1, 0, 1]), hash: 'SHA-256' },
                                          false, ['encrypt', 'decrypt', 'wrapKey', 'unwrapKey']);
    const label = utf8('label');
    const sealed = await subtle.encrypt({ name: 'RSA-OAEP', label }, oaep.publicKey, message);
    same('RSA-OAEP', new TextDecoder().decode(await subtle.decrypt({ name: 'RSA-OAEP', label }, oaep.privateKey, sealed)), 'message');
    await rejects('RSA-OAEP with another label', subtle.decrypt({ name: 'RSA-OAEP', label: utf8('x') }, oaep.privateKey, sealed), 'OperationError');
    await rejects('a private key that is not extractable', subtle.exportKey('pkcs8', oaep.privateKey), 'InvalidAccessError');

    // ECDH into an AES-GCM key on both sides, and a key wrapped as JWK with RSA-OAEP.
    const a = await subtle.generateKey({ name: 'ECDH', namedCurve: 'P-384' }, false, ['deriveKey', 'deriveBits']);
    const b = await subtle.generateKey({ name: 'ECDH', namedCurve: 'P-384' }, false, ['deriveKey']);
    const ka = await subtle.deriveKey({ name: 'ECDH', public: b.publicKey }, a.privateKey, { name: 'AES-GCM', length: 256 }, true, ['encrypt']);
    const kb = await subtle.deriveKey({ name: 'ECDH', public: a.publicKey }, b.privateKey, { name: 'AES-GCM', length: 256 }, true, ['encrypt']);
    same('ECDH agrees', toHex(await subtle.exportKey('raw', ka)), toHex(await subtle.exportKey('raw', kb)));
    same('ECDH bits truncated', (await subtle.deriveBits({ name: 'ECDH', public: b.publicKey }, a.privateKey, 100)).byteLength, 13);
    const hmac = await subtle.generateKey({ name: 'HMAC', hash: 'SHA-512' }, true, ['sign']);
    same('HMAC default length is the hash block', hmac.algorithm.length, 1024);
    const small = await subtle.generateKey({ name: 'HMAC', hash: 'SHA-256', length: 128 }, true, ['sign']);
    const wrappedJwk = await subtle.wrapKey('jwk', small, oaep.publicKey, { name: 'RSA-OAEP' });
    const back = await subtle.unwrapKey('jwk', wrappedJwk, oaep.privateKey, { name: 'RSA-OAEP' }, { name: 'HMAC', hash: 'SHA-256' }, true, ['sign']);
    same('wrapped as JWK', toHex(await subtle.exportKey('raw', back)), toHex(await subtle.exportKey('raw', small)));
    await rejects('a key too long for RSA-OAEP to wrap', subtle.wrapKey('jwk', hmac, oaep.publicKey, { name: 'RSA-OAEP' }), 'OperationError');
    const pbkdf2 = await subtle.importKey('raw', utf8('pw'), 'PBKDF2', false, ['deriveKey']);
    const derived = await subtle.deriveKey({ name: 'PBKDF2', salt: utf8('s'), iterations: 1000, hash: 'SHA-256' }, pbkdf2,
                                           { name: 'HMAC', hash: 'SHA-256', length: 256 }, true, ['sign']);
    same('PBKDF2 deriveKey', derived.algorithm, { name: 'HMAC', hash: { name: 'SHA-256' }, length: 256 });
    const cloned = structuredClone(hmac);
    check('a CryptoKey clones', cloned instanceof CryptoKey && cloned !== hmac);
    same('a cloned key signs alike', toHex(await subtle.sign('HMAC', cloned, message)), toHex(await subtle.sign('HMAC', hmac, message)));
  )JS"));
}

// Each case holds a function, so its call is made only when the loop reaches it. That lets the
// loop look at the returned value before awaiting it: a bad argument must give a rejected promise,
// while an exception thrown straight from the call would escape make() and end the script. It also
// keeps later rejections from sitting unhandled while earlier cases are awaited. The case with a
// P-384 key is async because it needs an exported key first. The two constructors return no
// promise, so they go through throws instead.
TEST_F(WebGlobalsTest, SubtleRefusesWithTheStandardsErrors) {
  // The keys are set up so that one thing is wrong at a time. aes may only encrypt and isn't
  // extractable, so decrypt fails on its usage and exportKey on its extractability. The spki bytes
  // 48, 3, 1, 2, 3 open a sequence of three bytes, but the element inside claims two bytes of
  // content and has one. The JWK with the wrong alg has 22 characters of k, which decode to 16
  // bytes: a valid AES length, so only the clash with A256GCM, which needs 32, can cause the
  // DataError.
  EXPECT_NO_FAILURES(failuresOf(std::string(kHex) + R"JS(
    const aes = await subtle.importKey('raw', new Uint8Array(16), 'AES-GCM', false, ['encrypt']);
    const p256 = await subtle.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveBits']);
    const p384 = await subtle.generateKey({ name: 'ECDH', namedCurve: 'P-384' }, true, ['deriveBits']);
    const pbkdf2 = await subtle.importKey('raw', utf8('pw'), 'PBKDF2', false, ['deriveBits']);
    const cases = [
      ['an unknown digest', () => subtle.digest('MD5', new Uint8Array(1)), 'NotSupportedError'],
      ['digest of a string', () => subtle.digest('SHA-256', 'abc'), 'TypeError'],
      ['an AES key of 15 bytes', () => subtle.importKey('raw', new Uint8Array(15), 'AES-CBC', false, ['encrypt']), 'DataError'],
      ['a usage the key lacks', () => subtle.decrypt({ name: 'AES-GCM', iv: new Uint8Array(12) }, aes, new Uint8Array(32)), 'InvalidAccessError'],
      ['a key of another algorithm', () => subtle.encrypt({ name: 'AES-CBC', iv: new Uint8Array(16) }, aes, new Uint8Array(1)), 'InvalidAccessError'],
      ['a key that is not extractable', () => subtle.exportKey('raw', aes), 'InvalidAccessError'],
      ['spki that is not DER', () => subtle.importKey('spki', new Uint8Array([48, 3, 1, 2, 3]), { name: 'ECDSA', namedCurve: 'P-256' }, true, ['verify']), 'DataError'],
      ['a P-384 key imported as P-256', async () => subtle.importKey('spki', await subtle.exportKey('spki', p384.publicKey), { name: 'ECDH', namedCurve: 'P-256' }, true, []), 'DataError'],
      ['ECDH across curves', () => subtle.deriveBits({ name: 'ECDH', public: p384.publicKey }, p256.privateKey, 128), 'InvalidAccessError'],
      ['ECDH with a private key as the public', () => subtle.deriveBits({ name: 'ECDH', public: p256.privateKey }, p256.privateKey, 128), 'InvalidAccessError'],
      ['PBKDF2 without a length', () => subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: new Uint8Array(1), iterations: 1 }, pbkdf2), 'OperationError'],
      ['PBKDF2 of no iterations', () => subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: new Uint8Array(1), iterations: 0 }, pbkdf2, 128), 'OperationError'],
      ['a PBKDF2 key that is extractable', () => subtle.importKey('raw', utf8('pw'), 'PBKDF2', true, ['deriveBits']), 'SyntaxError'],
      ['an AES key that signs', () => subtle.generateKey({ name: 'AES-GCM', length: 128 }, true, ['sign']), 'SyntaxError'],
      ['a secret key of no usages', () => subtle.generateKey({ name: 'AES-GCM', length: 128 }, true, []), 'SyntaxError'],
      ['an AES length of 100', () => subtle.generateKey({ name: 'AES-CTR', length: 100 }, true, ['encrypt']), 'OperationError'],
      ['AES-GCM without an iv', () => subtle.encrypt({ name: 'AES-GCM' }, aes, new Uint8Array(1)), 'TypeError'],
      ['an AES-GCM tag of 33 bits', () => subtle.encrypt({ name: 'AES-GCM', iv: new Uint8Array(12), tagLength: 33 }, aes, new Uint8Array(1)), 'OperationError'],
      ['an unknown curve', () => subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-192' }, true, ['sign']), 'NotSupportedError'],
      ['an unknown format', () => subtle.exportKey('pem', p256.publicKey), 'TypeError'],
      ['a JWK of another kty', () => subtle.importKey('jwk', { kty: 'RSA', k: 'AAAA' }, 'AES-GCM', true, ['encrypt']), 'DataError'],
      ['a JWK with bad base64url', () => subtle.importKey('jwk', { kty: 'oct', k: 'A*A' }, 'AES-GCM', true, ['encrypt']), 'DataError'],
      ['a JWK alg that does not fit', () => subtle.importKey('jwk', { kty: 'oct', k: 'AAAAAAAAAAAAAAAAAAAAAA', alg: 'A256GCM' }, 'AES-GCM', true, ['encrypt']), 'DataError'],
      ['pkcs8 of a public key', () => subtle.exportKey('pkcs8', p256.publicKey), 'InvalidAccessError'],
      ['raw of an EC private key', () => subtle.exportKey('raw', p256.privateKey), 'InvalidAccessError'],
      ['an object posing as a key', () => subtle.sign('HMAC', {}, new Uint8Array(1)), 'TypeError'],
    ];
    for (const [what, make, expected] of cases) {
      const result = make();
      check(what + ' returns a promise', result instanceof Promise);
      await rejects(what, result, expected);
    }
    throws('no new CryptoKey', () => new CryptoKey(), 'TypeError');
    throws('no new SubtleCrypto', () => new SubtleCrypto(), 'TypeError');
    check('subtle is a SubtleCrypto', crypto.subtle instanceof SubtleCrypto);
  )JS"));
}

}  // namespace
}  // namespace orvanta
