// Kept apart from the SHA kernel so that the probe is compiled for the baseline CPU.
#include <cpuid.h>

#include "CommonCrypto/Pbkdf2Kernel.h"

namespace commoncrypto {
namespace {

bool probe() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool vectors = (ecx & bit_SSSE3) != 0 && (ecx & bit_SSE4_1) != 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return vectors && (ebx & bit_SHA) != 0;
}

}  // namespace

bool shaExtensionsAvailable() {
  // cpuid can trap to a hypervisor, so it is asked once.
  static const bool available = probe();
  return available;
}

}  // namespace commoncrypto
