#pragma once

#include <stdint.h>

// Status codes shared by every CommonCrypto function.
typedef int32_t CCCryptorStatus;

enum {
  kCCSuccess = 0,
  kCCParamError = -4300,
  kCCUnspecifiedError = -4308,
};
