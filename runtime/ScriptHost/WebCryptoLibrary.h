/*
 * Keeps one list of libcrypto functions and expands it twice: here into a struct of function
 * pointers, and in WebCryptoLibrary.cpp into the calls that fill them by symbol name. The OpenSSL
 * headers supply the types, constants and declarations, and each pointer takes its signature from
 * them. Callers go through the filled table, which library() in WebCryptoSupport.h returns;
 * calling a function by its global name instead would need libcrypto at link time.
 */
#pragma once
// What crypto.subtle calls in the cryptography library, loaded by its first use like the rest of
// the library's callers (see CommonCrypto/OpenSslLibrary.h), so no launch pays for it.

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "LazyLibrary/LazyLibrary.h"

// A function added here gets both its slot and its lookup. Each entry must be a symbol the library
// exports, not a macro of the headers: EVP_MD_size would compile, being a macro for
// EVP_MD_get_size, but the lookup would ask for the text "EVP_MD_size". For the same reason
// CRYPTO_malloc and CRYPTO_free stand here in place of the OPENSSL_ macros, and take a file and
// line. A label given to EVP_PKEY_CTX_set0_rsa_oaep_label passes to the library, which frees it,
// so it has to come from CRYPTO_malloc.
#define ORVANTA_WEBCRYPTO_FUNCTIONS(F)   \
  F(ERR_clear_error)                     \
  F(CRYPTO_malloc)                       \
  F(CRYPTO_free)                         \
  F(CRYPTO_memcmp)                       \
  F(RAND_bytes)                          \
  F(EVP_get_digestbyname)                \
  F(EVP_get_cipherbyname)                \
  F(EVP_MD_get_size)                     \
  F(EVP_Digest)                          \
  F(HMAC)                                \
  F(PKCS5_PBKDF2_HMAC)                   \
  F(EVP_CIPHER_CTX_new)                  \
  F(EVP_CIPHER_CTX_free)                 \
  F(EVP_CIPHER_CTX_ctrl)                 \
  F(EVP_CIPHER_CTX_set_flags)            \
  F(EVP_CIPHER_CTX_set_padding)          \
  F(EVP_CipherInit_ex)                   \
  F(EVP_CipherUpdate)                    \
  F(EVP_CipherFinal_ex)                  \
  F(EVP_PKEY_CTX_new)                    \
  F(EVP_PKEY_CTX_new_id)                 \
  F(EVP_PKEY_CTX_new_from_name)          \
  F(EVP_PKEY_CTX_free)                   \
  F(EVP_PKEY_keygen_init)                \
  F(EVP_PKEY_generate)                   \
  F(EVP_PKEY_CTX_set_rsa_keygen_bits)    \
  F(EVP_PKEY_CTX_set1_rsa_keygen_pubexp) \
  F(EVP_PKEY_CTX_set_group_name)         \
  F(EVP_PKEY_free)                       \
  F(EVP_PKEY_get_base_id)                \
  F(EVP_PKEY_get_bits)                   \
  F(EVP_PKEY_get_utf8_string_param)      \
  F(EVP_PKEY_get_bn_param)               \
  F(EVP_PKEY_get_octet_string_param)     \
  F(EVP_PKEY_get_raw_public_key)         \
  F(EVP_PKEY_get_raw_private_key)        \
  F(EVP_PKEY_new_raw_public_key)         \
  F(EVP_PKEY_new_raw_private_key)        \
  F(EVP_PKEY_fromdata_init)              \
  F(EVP_PKEY_fromdata)                   \
  F(EVP_PKEY_check)                      \
  F(OSSL_PARAM_BLD_new)                  \
  F(OSSL_PARAM_BLD_push_BN)              \
  F(OSSL_PARAM_BLD_push_utf8_string)     \
  F(OSSL_PARAM_BLD_push_octet_string)    \
  F(OSSL_PARAM_BLD_to_param)             \
  F(OSSL_PARAM_BLD_free)                 \
  F(OSSL_PARAM_free)                     \
  F(BN_bin2bn)                           \
  F(BN_bn2bin)                           \
  F(BN_bn2binpad)                        \
  F(BN_num_bits)                         \
  F(BN_free)                             \
  F(BN_clear_free)                       \
  F(d2i_PUBKEY)                          \
  F(i2d_PUBKEY)                          \
  F(d2i_PKCS8_PRIV_KEY_INFO)             \
  F(i2d_PKCS8_PRIV_KEY_INFO)             \
  F(PKCS8_PRIV_KEY_INFO_free)            \
  F(EVP_PKCS82PKEY)                      \
  F(EVP_PKEY2PKCS8)                      \
  F(EVP_MD_CTX_new)                      \
  F(EVP_MD_CTX_free)                     \
  F(EVP_DigestSignInit)                  \
  F(EVP_DigestSign)                      \
  F(EVP_DigestVerifyInit)                \
  F(EVP_DigestVerify)                    \
  F(EVP_PKEY_CTX_set_rsa_padding)        \
  F(EVP_PKEY_CTX_set_rsa_pss_saltlen)    \
  F(EVP_PKEY_CTX_set_rsa_mgf1_md)        \
  F(EVP_PKEY_CTX_set_rsa_oaep_md)        \
  F(EVP_PKEY_CTX_set0_rsa_oaep_label)    \
  F(EVP_PKEY_encrypt_init)               \
  F(EVP_PKEY_encrypt)                    \
  F(EVP_PKEY_decrypt_init)               \
  F(EVP_PKEY_decrypt)                    \
  F(d2i_ECDSA_SIG)                       \
  F(i2d_ECDSA_SIG)                       \
  F(ECDSA_SIG_new)                       \
  F(ECDSA_SIG_free)                      \
  F(ECDSA_SIG_get0)                      \
  F(ECDSA_SIG_set0)                      \
  F(EVP_PKEY_derive_init)                \
  F(EVP_PKEY_derive_set_peer)            \
  F(EVP_PKEY_derive)                     \
  F(EVP_PKEY_CTX_set_hkdf_md)            \
  F(EVP_PKEY_CTX_set1_hkdf_salt)         \
  F(EVP_PKEY_CTX_set1_hkdf_key)          \
  F(EVP_PKEY_CTX_add1_hkdf_info)

namespace orvanta::web {

struct WebCryptoFunctions {
// F(HMAC) becomes "decltype(&::HMAC) HMAC;". The :: is needed because the member has the
// function's own name and would otherwise clash with it. decltype does not evaluate its operand,
// so no reference to the symbol is left for the linker.
#define ORVANTA_WEBCRYPTO_SLOT(name) decltype(&::name) name;
  ORVANTA_WEBCRYPTO_FUNCTIONS(ORVANTA_WEBCRYPTO_SLOT)
#undef ORVANTA_WEBCRYPTO_SLOT
};

// Returns the holder, not the table, and the same one on every call. Loading can fail, so
// guarded() tests getOrReport() before it calls ERR_clear_error through library().
LazyLibrary<WebCryptoFunctions>& webCryptoLibrary();

}  // namespace orvanta::web
