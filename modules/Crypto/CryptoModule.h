#pragma once
// Hashes, random bytes and random UUIDs for the script, over OpenSSL.

#include <memory>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"

namespace orvanta {

class CryptoModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;

  // The most randomBytes hands out in one call.
  static constexpr std::int64_t kMaxRandomBytes = 1 << 20;

 private:
  std::shared_ptr<DispatchQueue> queue_ =
      DispatchQueue::make("net.orvanta.crypto.digest", DispatchQoS::userInitiated);
};

}  // namespace orvanta
