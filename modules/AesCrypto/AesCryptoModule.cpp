/*
 * Registers three asynchronous functions that hand the script's arguments to AesGcm and turn its
 * errors into the module's own. All three run on queue_. Encryption and decryption check the key
 * before they enter the try block, so a key of the wrong length is reported as an argument error
 * and not as a failed cipher.
 */
#include "modules/AesCrypto/AesCryptoModule.h"

#include <optional>

#include "ModuleBridge/Exception.h"
#include "ModuleBridge/ModuleErrors.h"
#include "ModuleBridge/SecretBytes.h"
#include "modules/shared/AesGcm/AesGcm.h"

namespace orvanta {

namespace {

enum class AesCryptoFailure { keyGeneration, encryption, decryption };

// One decryption error for every message that does not verify, so a caller learns nothing about
// why.
constexpr ModuleErrorCase<AesCryptoFailure> kAesCryptoErrors[] = {
    {AesCryptoFailure::keyGeneration, "KEY_GENERATION", "Could not generate a key"},
    {AesCryptoFailure::encryption, "ENCRYPTION", "Encryption failed"},
    {AesCryptoFailure::decryption, "DECRYPTION",
     "Decryption failed: wrong key, or the message or its additional data was altered"},
};
constexpr ModuleErrors aesCryptoError("ERR_AES_CRYPTO", kAesCryptoErrors);

// The message spells out 32, so it must change together with kKeySize. A 16-byte key given to
// encrypt yields "AesCrypto.encrypt: argument 1 must be a 32-byte key".
void requireKey(const SecretBytes& key, const char* function) {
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
       throw aesCryptoError(AesCryptoFailure::keyGeneration);
     }
   }).queue(queue_);
  d.asyncFunction("encrypt", [](SecretBytes key, SecretBytes plaintext,
                                std::optional<ScriptBytes> additionalData) {
     requireKey(key, "encrypt");
     try {
       // Absent additional data counts as empty. GCM authenticates these bytes, so decrypt must be
       // given the same ones or it fails.
       return AesGcm::seal(key.span(), plaintext.span(), additionalData.value_or(ScriptBytes{}));
     } catch (AesGcm::AesGcmError) {
       throw aesCryptoError(AesCryptoFailure::encryption);
     }
   }).queue(queue_);
  d.asyncFunction("decrypt", [](SecretBytes key, ScriptBytes sealed,
                                std::optional<ScriptBytes> additionalData) {
     requireKey(key, "decrypt");
     try {
       return AesGcm::open(key.span(), sealed, additionalData.value_or(ScriptBytes{}));
     } catch (AesGcm::AesGcmError) {
       throw aesCryptoError(AesCryptoFailure::decryption);
     }
   }).queue(queue_);
  return d;
}

}  // namespace orvanta
