/*
 * Derives a 32-byte key from a password and a salt with PBKDF2-HMAC-SHA256, as an asynchronous
 * script function run on cryptoQueue. The closure passes the bytes to derive, which checks the
 * iteration count, runs the derivation and wipes its password and salt buffers whether it succeeds
 * or not.
 */
#include "OrvantaCrypto/OrvantaCryptoModule.h"

#include <cstring>

#include "CommonCrypto/CommonKeyDerivation.h"
#include "CommonCrypto/SecureWipe.h"
#include "ModuleBridge/Exception.h"
#include "OrvantaCrypto/SecretBuffer.h"

namespace orvanta {

namespace {

class Pbkdf2Exception : public Exception {
 public:
  std::string reason() const override { return "Local PBKDF2-SHA256 derivation failed"; }
};

constexpr std::size_t kDerivedKeyLength = 32;

}  // namespace

OrvantaCryptoModule::OrvantaCryptoModule(std::weak_ptr<AppContext> appContext)
    : Module(std::move(appContext)) {}

ModuleDefinition OrvantaCryptoModule::definition() {
  ModuleDefinition d;
  d.scriptName("OrvantaCrypto");
  d.asyncFunction("pbkdf2Sha256", [](SecretBytes password, SecretBytes salt,
                                     std::int64_t iterations) {
     try {
       return derive(password.span(), salt.span(), iterations);
     } catch (...) {
       // Whatever failed, the script learns only that the derivation did.
       throw Pbkdf2Exception();
     }
   }).queue(cryptoQueue);
  return d;
}

ScriptBytes OrvantaCryptoModule::derive(std::span<const std::uint8_t> password,
                                        std::span<const std::uint8_t> salt,
                                        std::int64_t iterations) {
  // One unsigned comparison covers both ends: 1 becomes 0 and passes, 2147483647 passes as the
  // largest count, while 0 and negative counts wrap to huge values and are refused. The later cast
  // to unsigned therefore loses nothing.
  if (static_cast<std::uint64_t>(iterations) - 1 > 2147483646ull)
    throw Pbkdf2Error::invalidIterations;

  SecretBuffer passwordBuffer(password.data(), password.size());
  SecretBuffer saltBuffer(salt.data(), salt.size());
  ScriptBytes output(kDerivedKeyLength, 0);

  const int status = CCKeyDerivationPBKDF(
      kCCPBKDF2, reinterpret_cast<const char*>(passwordBuffer.data()), passwordBuffer.size(),
      saltBuffer.data(), saltBuffer.size(), kCCPRFHmacAlgSHA256, static_cast<unsigned>(iterations),
      output.data(), output.size());
  if (status != kCCSuccess) {
    // The output may be partly written on failure, so it is wiped along with the inputs.
    commoncrypto::secureWipe(output.data(), output.size());
    passwordBuffer.wipe();
    saltBuffer.wipe();
    throw Pbkdf2Error::derivationFailed;
  }
  passwordBuffer.wipe();
  saltBuffer.wipe();
  return output;
}

}  // namespace orvanta
