#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"
#include "ModuleBridge/SecretBytes.h"

namespace orvanta {

enum class Pbkdf2Error { invalidIterations, derivationFailed };

// A base listed before Module, so the queue is made before the module base is initialised.
struct CryptoQueueOwner {
  std::shared_ptr<DispatchQueue> cryptoQueue =
      DispatchQueue::make("net.orvanta.crypto.pbkdf2", DispatchQoS::userInitiated);
};

// Derives 32-byte keys with PBKDF2-HMAC-SHA256 off the main thread, one derivation at a time.
class OrvantaCryptoModule : private CryptoQueueOwner, public Module {
 public:
  explicit OrvantaCryptoModule(std::weak_ptr<AppContext> appContext);
  ModuleDefinition definition() override;

  // The derivation itself: 32 bytes, or a Pbkdf2Error thrown. Iterations outside 1 to
  // 2147483647 are refused before anything is copied.
  static ScriptBytes derive(std::span<const std::uint8_t> password,
                            std::span<const std::uint8_t> salt, std::int64_t iterations);
};

}  // namespace orvanta
