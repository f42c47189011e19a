#pragma once
// What the natives behind crypto.subtle share: their arguments, their results, and failures
// named as the Web Cryptography standard names them, which the script turns into DOMExceptions.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommonCrypto/SecureWipe.h"
#include "ScriptHost/JSHandles.h"
#include "ScriptHost/WebCryptoLibrary.h"
#include "ScriptHost/WebGlobals.h"

namespace orvanta::web::subtle {

// A failure of an operation, thrown inside a native and caught at its edge.
struct Failure {
  const char* name;  // "OperationError", "DataError", "NotSupportedError", ...
  std::string message;
};

// The bytes of a Uint8Array argument; an absent or undefined one is empty.
struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  bool present = false;
};
Bytes bytesArgument(const NativeCall& call, std::size_t index);
std::string stringArgument(const NativeCall& call, std::size_t index);
double numberArgument(const NativeCall& call, std::size_t index);

// Bytes that may hold a secret, wiped when they go.
class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(std::size_t size) : bytes_(size) {}
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  SecretBuffer(SecretBuffer&& other) noexcept = default;
  SecretBuffer& operator=(SecretBuffer&&) = delete;
  ~SecretBuffer() { commoncrypto::secureWipe(bytes_.data(), bytes_.size()); }
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  // Shortens without reallocating, wiping what is cut off.
  void shrink(std::size_t size) {
    if (size >= bytes_.size()) return;
    commoncrypto::secureWipe(bytes_.data() + size, bytes_.size() - size);
    bytes_.resize(size);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A new Uint8Array holding a copy of the bytes.
JSValueRef toUint8Array(const NativeCall& call, const std::uint8_t* data, std::size_t size);
inline JSValueRef toUint8Array(const NativeCall& call, const SecretBuffer& bytes) {
  return toUint8Array(call, bytes.data(), bytes.size());
}

// The library, or a Failure when it cannot be loaded.
const WebCryptoFunctions& library();
// The digest for one of the standard's hash names, or NotSupportedError.
const EVP_MD* digestNamed(const std::string& name);

// Runs `body`, turning a Failure into an Error whose name is the failure's.
template <class Body>
JSValueRef guarded(const NativeCall& call, Body&& body) {
  try {
    return body();
  } catch (const Failure& failure) {
    if (webCryptoLibrary().getOrReport()) library().ERR_clear_error();
    JSString text(failure.message);
    JSValueRef message = JSValueMakeString(call.ctx, text.get());
    JSObjectRef error = JSObjectMakeError(call.ctx, 1, &message, nullptr);
    JSString key("name");
    JSObjectSetProperty(call.ctx, error, key.get(),
                        JSValueMakeString(call.ctx, JSString(failure.name).get()),
                        kJSPropertyAttributeNone, nullptr);
    *call.exception = error;
    return nullptr;
  }
}

[[noreturn]] inline void fail(const char* name, std::string message) {
  throw Failure{name, std::move(message)};
}
inline void check(bool ok, const char* what) {
  if (!ok) fail("OperationError", what);
}

}  // namespace orvanta::web::subtle
