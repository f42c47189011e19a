#pragma once
// AES-256-GCM sealing over OpenSSL, shared by the modules that keep or hand out sealed bytes.
// A sealed message is nonce (12 bytes) || ciphertext || tag (16 bytes); every seal draws a
// fresh random nonce, so one key can seal many messages.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvanta::AesGcm {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kOverhead = kNonceSize + kTagSize;

enum class AesGcmError {
  invalidKey,            // the key is not 32 bytes
  randomnessFailed,      // no random bytes for a key or a nonce
  sealFailed,            // OpenSSL refused to encrypt
  authenticationFailed,  // wrong key, wrong additional data, or altered or truncated bytes
  unavailable,           // the cryptography library cannot be loaded
};

using Bytes = std::vector<std::uint8_t>;

// A fresh random key. Throws AesGcmError.
Bytes generateKey();

// Throws AesGcmError::invalidKey, randomnessFailed, sealFailed or unavailable.
Bytes seal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext,
           std::span<const std::uint8_t> additionalData);

// The plaintext, only once the tag has verified; nothing of an unverified message is returned.
// Throws AesGcmError::invalidKey, authenticationFailed or unavailable.
Bytes open(std::span<const std::uint8_t> key, std::span<const std::uint8_t> sealed,
           std::span<const std::uint8_t> additionalData);

}  // namespace orvanta::AesGcm
