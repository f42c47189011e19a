#include "modules/Crypto/CryptoModule.h"

#include <algorithm>
#include <cctype>

#include "CommonCrypto/OpenSslLibrary.h"
#include "Foundation/NSUUID.h"
#include "ModuleBridge/Exception.h"
#include "ModuleBridge/ModuleErrors.h"

namespace orvanta {

namespace {

enum class CryptoFailure { digest, random };

constexpr ModuleErrorCase<CryptoFailure> kCryptoErrors[] = {
    {CryptoFailure::digest, "DIGEST", "Could not compute the digest"},
    {CryptoFailure::random, "RANDOM", "Could not generate random bytes"},
};
constexpr ModuleErrors cryptoError("ERR_CRYPTO", kCryptoErrors);

// The names the script uses, as in the web's SubtleCrypto; nothing weaker than SHA-1.
using commoncrypto::OpenSsl;
using DigestFunction = decltype(OpenSsl::EVP_sha256) OpenSsl::*;

// The library function that gives the named digest, known before the library is loaded.
DigestFunction digestNamed(const std::string& name) {
  if (name == "SHA-1") return &OpenSsl::EVP_sha1;
  if (name == "SHA-256") return &OpenSsl::EVP_sha256;
  if (name == "SHA-384") return &OpenSsl::EVP_sha384;
  if (name == "SHA-512") return &OpenSsl::EVP_sha512;
  return nullptr;
}

// The cryptography library, loaded by the first digest or random bytes; without it each fails as
// the computation it was to do.
const OpenSsl& library(CryptoFailure failure) {
  const auto* functions = commoncrypto::openSslLibrary().getOrReport();
  if (!functions) throw cryptoError(failure);
  return *functions;
}

}  // namespace

ModuleDefinition CryptoModule::definition() {
  ModuleDefinition d;
  d.scriptName("Crypto");
  d.asyncFunction("digest", [](std::string algorithm, ScriptBytes data) {
     const DigestFunction digest = digestNamed(algorithm);
     if (!digest)
       throw ArgumentException(
           "Crypto.digest: argument 1 must be \"SHA-1\", \"SHA-256\", \"SHA-384\" "
           "or \"SHA-512\"");
     const OpenSsl& ssl = library(CryptoFailure::digest);
     const EVP_MD* md = (ssl.*digest)();
     ScriptBytes out(static_cast<std::size_t>(ssl.EVP_MD_get_size(md)));
     unsigned length = 0;
     if (ssl.EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1 ||
         length != out.size())
       throw cryptoError(CryptoFailure::digest);
     return out;
   }).queue(queue_);
  d.asyncFunction("randomBytes", [](std::int64_t count) {
     if (count < 0 || count > kMaxRandomBytes)
       throw ArgumentException("Crypto.randomBytes: argument 1 must be from 0 to 1048576");
     ScriptBytes out(static_cast<std::size_t>(count));
     if (count > 0 &&
         library(CryptoFailure::random).RAND_bytes(out.data(), static_cast<int>(count)) != 1)
       throw cryptoError(CryptoFailure::random);
     return out;
   }).queue(queue_);
  d.asyncFunction("randomUUID", [] {
     // Lower case, as the web's crypto.randomUUID() gives it.
     std::string text = NSUUID().UUIDString();
     std::transform(text.begin(), text.end(), text.begin(),
                    [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
     return text;
   }).queue(queue_);
  return d;
}

}  // namespace orvanta
