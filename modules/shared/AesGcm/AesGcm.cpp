/*
 * Seals and opens byte strings with AES-256-GCM, and draws the keys for it, through OpenSSL
 * functions reached by a table loaded at run time. Sealing and opening mirror each other: check
 * the key size, load the library, start a cipher context, feed the additional data, then the
 * message, and settle the tag last. Both must be given the same additional data in full, since it
 * is authenticated but not stored in the sealed bytes. No state is kept between calls here.
 */
#include "modules/shared/AesGcm/AesGcm.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "CommonCrypto/OpenSslLibrary.h"
#include "CommonCrypto/SecureWipe.h"

namespace orvanta::AesGcm {

namespace {

using commoncrypto::OpenSsl;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The cryptography library, loaded by the first key, seal or open.
const OpenSsl& library() {
  const OpenSsl* functions = commoncrypto::openSslLibrary().getOrReport();
  if (!functions) throw AesGcmError::unavailable;
  return *functions;
}

CipherContext newContext(const OpenSsl& ssl) {
  // A failed allocation gives an empty pointer, whose deleter never runs; callers test it as the
  // first term of their chain.
  return CipherContext(ssl.EVP_CIPHER_CTX_new(), ssl.EVP_CIPHER_CTX_free);
}

// OpenSSL takes int lengths, so long inputs go through in pieces.
constexpr std::size_t kPiece = std::size_t{1} << 30;

// Runs `update` over the input in pieces of at most 1 GiB, which fit an int: 2.5 GiB goes through
// as 1, 1 and 0.5. A null output marks additional data, which yields no bytes to store. Empty
// input makes no call and counts as success.
template <class Update>
bool feed(std::span<const std::uint8_t> input, std::uint8_t* output, Update update) {
  std::size_t written = 0;
  for (std::size_t offset = 0; offset < input.size(); offset += kPiece) {
    const auto piece = input.subspan(offset, std::min(kPiece, input.size() - offset));
    int produced = 0;
    if (update(output ? output + written : nullptr, &produced, piece.data(),
               static_cast<int>(piece.size())) != 1)
      return false;
    written += static_cast<std::size_t>(produced);
  }
  return true;
}

}  // namespace

Bytes generateKey() {
  const OpenSsl& ssl = library();
  Bytes key(kKeySize);
  if (ssl.RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
    throw AesGcmError::randomnessFailed;
  return key;
}

Bytes seal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext,
           std::span<const std::uint8_t> additionalData) {
  if (key.size() != kKeySize) throw AesGcmError::invalidKey;
  const OpenSsl& ssl = library();
  // One buffer holds all three parts: 5 bytes of plaintext give 33, with the nonce at 0 to 11, the
  // ciphertext at 12 to 16 and the tag at 17 to 32.
  Bytes sealed(kNonceSize + plaintext.size() + kTagSize);
  std::uint8_t* nonce = sealed.data();
  std::uint8_t* ciphertext = nonce + kNonceSize;
  std::uint8_t* tag = ciphertext + plaintext.size();
  if (ssl.RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) throw AesGcmError::randomnessFailed;

  auto ctx = newContext(ssl);
  // GCM writes nothing at the end, but OpenSSL still wants somewhere to write it.
  std::uint8_t finalBlock[16];
  int finalLength = 0;
  // The order is fixed by GCM: additional data before plaintext, and the tag can be read only
  // after the final call. The first failure skips the rest.
  const bool ok =
      ctx &&
      ssl.EVP_EncryptInit_ex2(ctx.get(), ssl.EVP_aes_256_gcm(), key.data(), nonce, nullptr) == 1 &&
      feed(additionalData, nullptr,
           [&](std::uint8_t* out, int* outLength, const std::uint8_t* in, int inLength) {
             return ssl.EVP_EncryptUpdate(ctx.get(), out, outLength, in, inLength);
           }) &&
      feed(plaintext, ciphertext,
           [&](std::uint8_t* out, int* outLength, const std::uint8_t* in, int inLength) {
             return ssl.EVP_EncryptUpdate(ctx.get(), out, outLength, in, inLength);
           }) &&
      ssl.EVP_EncryptFinal_ex(ctx.get(), finalBlock, &finalLength) == 1 &&
      ssl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) ==
          1;
  if (!ok) {
    commoncrypto::secureWipe(sealed.data(), sealed.size());
    throw AesGcmError::sealFailed;
  }
  return sealed;
}

Bytes open(std::span<const std::uint8_t> key, std::span<const std::uint8_t> sealed,
           std::span<const std::uint8_t> additionalData) {
  if (key.size() != kKeySize) throw AesGcmError::invalidKey;
  // Must come before the subtraction below, which would wrap around for fewer than 28 bytes.
  // Exactly 28 is a sealed empty message.
  if (sealed.size() < kOverhead) throw AesGcmError::authenticationFailed;
  const auto nonce = sealed.first(kNonceSize);
  const auto ciphertext = sealed.subspan(kNonceSize, sealed.size() - kOverhead);
  // EVP_CTRL_GCM_SET_TAG takes a non-const pointer though it only reads.
  std::uint8_t tag[kTagSize];
  std::copy(sealed.end() - kTagSize, sealed.end(), tag);

  const OpenSsl& ssl = library();
  Bytes plaintext(ciphertext.size());
  auto ctx = newContext(ssl);
  std::uint8_t finalBlock[16];
  int finalLength = 0;
  // The expected tag has to be set before the final call, which returns 1 only if it matches. Any
  // other failure in the chain, a missing context included, is reported as authenticationFailed
  // too.
  const bool ok =
      ctx &&
      ssl.EVP_DecryptInit_ex2(ctx.get(), ssl.EVP_aes_256_gcm(), key.data(), nonce.data(),
                              nullptr) == 1 &&
      feed(additionalData, nullptr,
           [&](std::uint8_t* out, int* outLength, const std::uint8_t* in, int inLength) {
             return ssl.EVP_DecryptUpdate(ctx.get(), out, outLength, in, inLength);
           }) &&
      feed(ciphertext, plaintext.data(),
           [&](std::uint8_t* out, int* outLength, const std::uint8_t* in, int inLength) {
             return ssl.EVP_DecryptUpdate(ctx.get(), out, outLength, in, inLength);
           }) &&
      ssl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) ==
          1 &&
      ssl.EVP_DecryptFinal_ex(ctx.get(), finalBlock, &finalLength) == 1;
  if (!ok) {
    // Decryption wrote unverified plaintext before the tag was checked; none of it may leave.
    commoncrypto::secureWipe(plaintext.data(), plaintext.size());
    throw AesGcmError::authenticationFailed;
  }
  return plaintext;
}

}  // namespace orvanta::AesGcm
