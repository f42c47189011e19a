#pragma once
// The cryptography library, loaded by the first digest, cipher, random bytes or portable key
// derivation rather than at launch: most runs never ask for one, and it is the largest library a
// launch would otherwise load. Memory holding secrets is wiped without it (SecureWipe.h).

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "LazyLibrary/LazyLibrary.h"

// Each function called, by its own name.
#define ORVANTA_OPENSSL_FUNCTIONS(F) \
  F(EVP_Digest)                      \
  F(EVP_MD_get_size)                 \
  F(EVP_sha1)                        \
  F(EVP_sha256)                      \
  F(EVP_sha384)                      \
  F(EVP_sha512)                      \
  F(RAND_bytes)                      \
  F(EVP_CIPHER_CTX_new)              \
  F(EVP_CIPHER_CTX_free)             \
  F(EVP_CIPHER_CTX_ctrl)             \
  F(EVP_EncryptInit_ex2)             \
  F(EVP_EncryptUpdate)               \
  F(EVP_EncryptFinal_ex)             \
  F(EVP_DecryptInit_ex2)             \
  F(EVP_DecryptUpdate)               \
  F(EVP_DecryptFinal_ex)             \
  F(EVP_aes_256_gcm)                 \
  F(HMAC)                            \
  F(SHA256_Transform)

namespace commoncrypto {

// OpenSSL 3 keeps SHA256_Transform only as a deprecated export; see Sha256Portable.cpp.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct OpenSsl {
#define ORVANTA_OPENSSL_SLOT(name) decltype(&::name) name;
  ORVANTA_OPENSSL_FUNCTIONS(ORVANTA_OPENSSL_SLOT)
#undef ORVANTA_OPENSSL_SLOT
};
#pragma GCC diagnostic pop

orvanta::LazyLibrary<OpenSsl>& openSslLibrary();

// The library's functions; throws orvanta::LibraryUnavailable when it cannot be loaded.
inline const OpenSsl& openssl() {
  return openSslLibrary().get();
}

}  // namespace commoncrypto
