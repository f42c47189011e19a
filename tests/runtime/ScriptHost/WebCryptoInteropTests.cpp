// crypto.subtle against the cryptography library used directly: what one signs or encrypts, the
// other verifies or decrypts, across ECDSA's two signature encodings, RSA-PSS, RSA-OAEP, Ed25519
// and AES-GCM.

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "WebGlobalsFixture.h"

namespace orvanta {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Two lowercase digits per byte, high half first, so 0x0a becomes "0a". The leading zero matters
// because the script's hex() cuts the text into pairs. An empty input gives empty text, on which
// that hex() would fail, so the callers pass at least one byte.
std::string hexOf(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}
std::string hexOf(const std::vector<std::uint8_t>& bytes) {
  return hexOf(bytes.data(), bytes.size());
}

std::vector<std::uint8_t> spkiOf(EVP_PKEY* key) {
  unsigned char* der = nullptr;
  // With der null on entry the library allocates the buffer itself. The bytes are copied out
  // before OPENSSL_free releases it.
  const int size = i2d_PUBKEY(key, &der);
  std::vector<std::uint8_t> out(der, der + size);
  OPENSSL_free(der);
  return out;
}

// One helper serves three key types. md is null for Ed25519, which does its own hashing. The
// default of -100 means "not PSS", since OpenSSL gives small negative salt lengths such as -1 and
// -2 meanings of their own.
std::vector<std::uint8_t> sign(EVP_PKEY* key, const EVP_MD* md, const std::string& message,
                               int pssSalt = -100) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_PKEY_CTX* pctx = nullptr;
  // pctx belongs to ctx once this call sets it, so it isn't freed separately.
  EVP_DigestSignInit(ctx.get(), &pctx, md, nullptr, key);
  if (pssSalt != -100) {
    // The padding comes first, because a PSS salt length is accepted only once PSS padding is
    // chosen.
    EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING);
    EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, pssSalt);
  }
  std::size_t size = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  // A null output asks only for the largest size the signature can take. The one-shot call is used
  // because Ed25519 has no update and final steps.
  EVP_DigestSign(ctx.get(), nullptr, &size, data, message.size());
  std::vector<std::uint8_t> out(size);
  EVP_DigestSign(ctx.get(), out.data(), &size, data, message.size());
  // The second call sets size to the bytes really written. A DER ECDSA signature varies in length
  // with its r and s, so the spare tail has to go before the bytes are parsed.
  out.resize(size);
  return out;
}

// Just a result of 1 counts as verified. A mismatch (0) and an error (negative) both come back as
// false.
bool verify(EVP_PKEY* key, const EVP_MD* md, const std::string& message,
            const std::vector<std::uint8_t>& signature) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key);
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

// ECDSA's DER signature as the r and s of `half` bytes each that the Web Cryptography API uses.
std::vector<std::uint8_t> ecdsaRaw(const std::vector<std::uint8_t>& der, std::size_t half) {
  // The parser moves the pointer it is given, so it gets a copy and der's own start is left alone.
  const unsigned char* p = der.data();
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size()));
  std::vector<std::uint8_t> out(2 * half);
  // DER drops leading zeros, and this call puts them back. An r of 31 bytes with half 32 gets one
  // zero in front, so that s still starts at offset 32.
  BN_bn2binpad(ECDSA_SIG_get0_r(sig), out.data(), static_cast<int>(half));
  BN_bn2binpad(ECDSA_SIG_get0_s(sig), out.data() + half, static_cast<int>(half));
  ECDSA_SIG_free(sig);
  return out;
}
// The inverse of ecdsaRaw: the first half of raw is r and the second is s, so raw must have an
// even length. For P-384, 96 bytes split into 48 and 48.
std::vector<std::uint8_t> ecdsaDer(const ScriptBytes& raw) {
  const int half = static_cast<int>(raw.size() / 2);
  ECDSA_SIG* sig = ECDSA_SIG_new();
  // sig takes ownership of both numbers here, so the single ECDSA_SIG_free below releases them
  // too.
  ECDSA_SIG_set0(sig, BN_bin2bn(raw.data(), half, nullptr),
                 BN_bin2bn(raw.data() + half, half, nullptr));
  unsigned char* der = nullptr;
  const int size = i2d_ECDSA_SIG(sig, &der);
  std::vector<std::uint8_t> out(der, der + size);
  OPENSSL_free(der);
  ECDSA_SIG_free(sig);
  return out;
}

// Keys, signatures and ciphertext are made in C++ and spliced into the script as hex, where
// crypto.subtle imports and checks them. The message goes between single quotes in the script
// text, so it must hold no quote, backslash or line break.
TEST_F(WebGlobalsTest, SubtleVerifiesAndDecryptsWhatTheLibraryMade) {
  const std::string message = "made by the library";
  Key ec(EVP_EC_gen("P-256"), EVP_PKEY_free);
  Key rsa(EVP_RSA_gen(2048), EVP_PKEY_free);
  Key ed(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
  ASSERT_TRUE(ec && rsa && ed);
  // The 32 is the byte width of a P-256 number, giving a raw signature of 64 bytes.
  const auto ecSignature = ecdsaRaw(sign(ec.get(), EVP_sha256(), message), 32);
  // The salt of 48 bytes must equal the script's saltLength. The script also tries 32 and expects
  // false, which shows that the length is enforced.
  const auto pssSignature = sign(rsa.get(), EVP_sha384(), message, 48);
  const auto edSignature = sign(ed.get(), nullptr, message);

  const std::vector<std::uint8_t> aesKey(32, 7), iv(12, 9);
  // GCM ciphertext is as long as its plaintext, and Web Crypto expects the tag right behind it: 19
  // bytes of message and 16 of tag make 35.
  std::vector<std::uint8_t> sealed(message.size() + 16);
  {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    int n = 0;
    EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), aesKey.data(), iv.data(), nullptr);
    EVP_EncryptUpdate(ctx.get(), sealed.data(), &n,
                      reinterpret_cast<const unsigned char*>(message.data()),
                      static_cast<int>(message.size()));
    // This writes no further bytes in GCM but completes the tag, so the tag can be fetched only
    // afterwards.
    EVP_EncryptFinal_ex(ctx.get(), sealed.data() + n, &n);
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + message.size());
  }

  const std::string script = R"JS(
    const hex = (text) => new Uint8Array(text.match(/../g).map((b) => parseInt(b, 16)));
    const message = new TextEncoder().encode(')JS" + message + R"JS(');
    const subtle = crypto.subtle;
    const ec = await subtle.importKey('spki', hex(')JS" + hexOf(spkiOf(ec.get())) + R"JS('), { name: 'ECDSA', namedCurve: 'P-256' }, false, ['verify']);
    same('ECDSA', await subtle.verify({ name: 'ECDSA', hash: 'SHA-256' }, ec, hex(')JS" + hexOf(ecSignature) + R"JS('), message), true);
    const rsa = await subtle.importKey('spki', hex(')JS" + hexOf(spkiOf(rsa.get())) + R"JS('), { name: 'RSA-PSS', hash: 'SHA-384' }, false, ['verify']);
    same('RSA key algorithm', [rsa.algorithm.modulusLength, Array.from(rsa.algorithm.publicExponent)], [2048, [1, 0, 1]]);
    same('RSA-PSS', await subtle.verify({ name: 'RSA-PSS', saltLength: 48 }, rsa, hex(')JS" + hexOf(pssSignature) + R"JS('), message), true);
    same('RSA-PSS with another salt length', await subtle.verify({ name: 'RSA-PSS', saltLength: 32 }, rsa, hex(')JS" + hexOf(pssSignature) + R"JS('), message), false);
    const ed = await subtle.importKey('spki', hex(')JS" + hexOf(spkiOf(ed.get())) + R"JS('), 'Ed25519', false, ['verify']);
    same('Ed25519', await subtle.verify('Ed25519', ed, hex(')JS" + hexOf(edSignature) + R"JS('), message), true);
    const aes = await subtle.importKey('raw', hex(')JS" + hexOf(aesKey) + R"JS('), 'AES-GCM', false, ['decrypt']);
    same('AES-GCM', new TextDecoder().decode(await subtle.decrypt({ name: 'AES-GCM', iv: hex(')JS" + hexOf(iv) + R"JS(') }, aes, hex(')JS" + hexOf(sealed) + R"JS('))),
         ')JS" + message + R"JS(');
  )JS";
  EXPECT_NO_FAILURES(failuresOf(script));
}

// The opposite direction: the script generates keys, signs or encrypts, and hands each key and
// result over through P.record. The keys are extractable because C++ needs them exported; for
// RSA-OAEP that is the private key, since the library does the decrypting.
TEST_F(WebGlobalsTest, TheLibraryVerifiesAndDecryptsWhatSubtleMade) {
  const std::string message = "made by the script";
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const subtle = crypto.subtle;
    const message = new TextEncoder().encode(')JS" + message + R"JS(');
    const ec = await subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-384' }, true, ['sign', 'verify']);
    P.record('ecdsa', [new Uint8Array(await subtle.exportKey('spki', ec.publicKey)),
                       new Uint8Array(await subtle.sign({ name: 'ECDSA', hash: 'SHA-384' }, ec.privateKey, message))]);
    const rsa = await subtle.generateKey({ name: 'RSASSA-PKCS1-v1_5', modulusLength: 2048, publicExponent: new Uint8Array([1, 0, 1]), hash: 'SHA-512' },
                                         true, ['sign', 'verify']);
    P.record('rsassa', [new Uint8Array(await subtle.exportKey('spki', rsa.publicKey)),
                        new Uint8Array(await subtle.sign('RSASSA-PKCS1-v1_5', rsa.privateKey, message))]);
    const oaep = await subtle.generateKey({ name: 'RSA-OAEP', modulusLength: 2048, publicExponent: new Uint8Array([1, 0, 1]), hash: 'SHA-256' },
                                          true, ['encrypt', 'decrypt']);
    P.record('oaep', [new Uint8Array(await subtle.exportKey('pkcs8', oaep.privateKey)),
                      new Uint8Array(await subtle.encrypt('RSA-OAEP', oaep.publicKey, message))]);
  )JS"));
  // Reads one record as its key and its result, so it works only after the script has run. The
  // size check doesn't stop the test, but at(0) throws if nothing was recorded.
  auto pair = [&](const char* name) {
    const auto values = recorded(name);
    EXPECT_EQ(values.size(), 1u) << name;
    const auto& items = values.at(0).as<ScriptArray>();
    return std::make_pair(items[0].as<ScriptBytes>(), items[1].as<ScriptBytes>());
  };
  auto publicKey = [](const ScriptBytes& der) {
    const unsigned char* p = der.data();
    // DER that doesn't parse gives a null key, which each caller asserts against before using it.
    return Key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())), EVP_PKEY_free);
  };
  {
    const auto [spki, signature] = pair("ecdsa");
    Key key = publicKey(spki);
    ASSERT_TRUE(key);
    // P-384 numbers take 48 bytes each, so the raw form is 96 bytes whatever the values of r and
    // s.
    EXPECT_EQ(signature.size(), 96u);
    EXPECT_TRUE(verify(key.get(), EVP_sha384(), message, ecdsaDer(signature)));
  }
  {
    const auto [spki, signature] = pair("rsassa");
    Key key = publicKey(spki);
    ASSERT_TRUE(key);
    // An RSA signature has one encoding on both sides, so its bytes are passed on without
    // conversion.
    EXPECT_TRUE(verify(key.get(), EVP_sha512(), message, {signature.begin(), signature.end()}));
  }
  {
    const auto [pkcs8, sealed] = pair("oaep");
    const unsigned char* p = pkcs8.data();
    PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(pkcs8.size()));
    ASSERT_TRUE(info);
    Key key(EVP_PKCS82PKEY(info), EVP_PKEY_free);
    // The key built above doesn't depend on info, which is released before the assertion so that a
    // failure there can't leak it.
    PKCS8_PRIV_KEY_INFO_free(info);
    ASSERT_TRUE(key);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                    EVP_PKEY_CTX_free);
    EVP_PKEY_decrypt_init(ctx.get());
    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING);
    // Web Crypto uses the key's one hash for both the OAEP label and MGF1. Both are set here
    // because the library would otherwise fall back to SHA-1 and the decryption would fail.
    EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha256());
    EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha256());
    std::vector<std::uint8_t> out(512);
    // Holds the buffer's capacity going in and the plaintext's length coming out. 512 bytes is
    // ample for a 2048-bit key, whose blocks are 256 bytes.
    std::size_t size = out.size();
    ASSERT_EQ(EVP_PKEY_decrypt(ctx.get(), out.data(), &size, sealed.data(), sealed.size()), 1);
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(size)), message);
  }
}

}  // namespace
}  // namespace orvanta
