#include "modules/AesCrypto/AesCryptoModule.h"

#include <openssl/crypto.h>

#include <optional>

#include "ModuleBridge/Exception.h"
#include "modules/shared/AesGcm/AesGcm.h"

namespace orvanta {

namespace {

class AesCryptoKeyGenerationException : public Exception {
 public:
  std::string reason() const override { return "Could not generate a key"; }
};

class AesCryptoEncryptionException : public Exception {
 public:
  std::string reason() const override { return "Encryption failed"; }
};

// One error for every message that does not verify, so a caller learns nothing about why.
class AesCryptoDecryptionException : public Exception {
 public:
  std::string reason() const override {
    return "Decryption failed: wrong key, or the message or its additional data was altered";
  }
};

// Copies of the caller's key and plaintext are wiped once used.
struct Wiped {
  ScriptBytes& bytes;
  ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

void requireKey(const ScriptBytes& key, const char* function) {
  if (key.size() != AesGcm::kKeySize)
    throw ArgumentException(std::string("AesCrypto.") + function +
                            ": argument 1 must be a 32-byte key");
}

}  // namespace

ModuleDefinition AesCryptoModule::definition() {
  ModuleDefinition d;
  d.scriptName("AesCrypto");
  d.asyncFunction("generateKey", [] {
     try {
       return AesGcm::generateKey();
     } catch (AesGcm::AesGcmError) {
       throw AesCryptoKeyGenerationException();
     }
   }).queue(queue_);
  d.asyncFunction("encrypt", [](ScriptBytes key, ScriptBytes plaintext,
                                std::optional<ScriptBytes> additionalData) {
     Wiped wipeKey{key}, wipePlaintext{plaintext};
     requireKey(key, "encrypt");
     try {
       return AesGcm::seal(key, plaintext, additionalData.value_or(ScriptBytes{}));
     } catch (AesGcm::AesGcmError) {
       throw AesCryptoEncryptionException();
     }
   }).queue(queue_);
  d.asyncFunction("decrypt", [](ScriptBytes key, ScriptBytes sealed,
                                std::optional<ScriptBytes> additionalData) {
     Wiped wipeKey{key};
     requireKey(key, "decrypt");
     try {
       return AesGcm::open(key, sealed, additionalData.value_or(ScriptBytes{}));
     } catch (AesGcm::AesGcmError) {
       throw AesCryptoDecryptionException();
     }
   }).queue(queue_);
  return d;
}

}  // namespace orvanta
