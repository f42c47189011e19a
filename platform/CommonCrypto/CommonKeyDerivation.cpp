/*
 * Screens the algorithm and hash, then passes the derivation to the PBKDF2 kernel and returns its
 * status unchanged.
 */
#include "CommonCrypto/CommonKeyDerivation.h"

#include "CommonCrypto/Pbkdf2Kernel.h"
#include "ProcessExit/ProcessExit.h"

int CCKeyDerivationPBKDF(CCPBKDFAlgorithm algorithm, const char* password, size_t passwordLen,
                         const uint8_t* salt, size_t saltLen, CCPseudoRandomAlgorithm prf,
                         unsigned rounds, uint8_t* derivedKey, size_t derivedKeyLen) {
  // The kernel called below is HMAC-SHA256 only, so kCCPRFHmacAlgSHA1 ends here with derivedKey
  // untouched. Pointers, rounds and lengths go on to the kernel as given.
  if (algorithm != kCCPBKDF2 || prf != kCCPRFHmacAlgSHA256) return kCCParamError;
  return commoncrypto::pbkdf2HmacSha256(commoncrypto::Pbkdf2Path::automatic, password, passwordLen,
                                        salt, saltLen, rounds, derivedKey, derivedKeyLen,
                                        // A derivation of billions of rounds must not hold up
                                        // the end of the process.
                                        &processIsExiting);
}
