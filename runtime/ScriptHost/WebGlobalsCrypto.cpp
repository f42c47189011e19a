// crypto.getRandomValues and crypto.randomUUID, from OpenSSL's generator (loaded by the first
// call; without it both fail as the generator failing does).

#include "CommonCrypto/OpenSslLibrary.h"
#include "ScriptHost/WebGlobals.h"

namespace orvanta::web {

namespace {

int randomBytes(unsigned char* bytes, int count) {
  const auto* ssl = commoncrypto::openSslLibrary().getOrReport();
  return ssl ? ssl->RAND_bytes(bytes, count) : 0;
}

bool isIntegerArray(JSTypedArrayType type) {
  switch (type) {
    case kJSTypedArrayTypeInt8Array:
    case kJSTypedArrayTypeInt16Array:
    case kJSTypedArrayTypeInt32Array:
    case kJSTypedArrayTypeUint8Array:
    case kJSTypedArrayTypeUint8ClampedArray:
    case kJSTypedArrayTypeUint16Array:
    case kJSTypedArrayTypeUint32Array:
    case kJSTypedArrayTypeBigInt64Array:
    case kJSTypedArrayTypeBigUint64Array:
      return true;
    default:
      return false;
  }
}

constexpr std::size_t kMaxRandomBytes = 65536;

}  // namespace

// fillRandom(view) -> 0 filled, 1 not an integer array, 2 over the quota. The script turns the
// codes into the standard's DOMExceptions, which live on its side.
JSValueRef cryptoFillRandom(const NativeCall& call) {
  ViewBytes bytes;
  if (!typedArrayBytes(call.ctx, call.arg(0), bytes) || !isIntegerArray(bytes.type))
    return JSValueMakeNumber(call.ctx, 1);
  if (bytes.size > kMaxRandomBytes) return JSValueMakeNumber(call.ctx, 2);
  if (bytes.size > 0 && randomBytes(bytes.data, static_cast<int>(bytes.size)) != 1)
    return throwTypeError(call, "The random number generator failed");
  return JSValueMakeNumber(call.ctx, 0);
}

JSValueRef cryptoRandomUUID(const NativeCall& call) {
  unsigned char b[16];
  if (randomBytes(b, sizeof b) != 1)
    return throwTypeError(call, "The random number generator failed");
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  char16_t text[36];
  std::size_t n = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text[n++] = u'-';
    text[n++] = static_cast<char16_t>(kHex[b[i] >> 4]);
    text[n++] = static_cast<char16_t>(kHex[b[i] & 0x0F]);
  }
  return makeString(call.ctx, text, n);
}

}  // namespace orvanta::web
