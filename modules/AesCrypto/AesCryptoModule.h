#pragma once
// Authenticated encryption for the script: AES-256-GCM with a fresh random nonce per message.
// A message that does not verify (wrong key, other additional data, altered bytes) is refused
// whole; no bytes of it reach the script.

#include <memory>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"

namespace orvanta {

class AesCryptoModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;

 private:
  std::shared_ptr<DispatchQueue> queue_ =
      DispatchQueue::make("net.orvanta.aescrypto.cipher", DispatchQoS::userInitiated);
};

}  // namespace orvanta
