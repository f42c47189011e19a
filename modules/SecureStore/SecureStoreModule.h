#pragma once
// Small secrets kept for the script across launches. Each value is sealed with AES-256-GCM under
// a key of the store's own, tagged with its item key so sealed values cannot be moved between
// keys, and only sealed values reach the disk. The store lives in the data container's
// Library/Application Support/SecureStore/: items.json with the sealed values under keyed hashes of
// their names, and key, readable by the user alone. A key or items file that others could read, a
// link or anything but a regular file in their place, or a folder others could write, is refused.
//
// This is a file, not a hardware keychain: it keeps the secrets from other users of the machine
// and from anything that copies the store without its key, not from the user's own processes.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"
#include "ModuleBridge/SecretBytes.h"

namespace orvanta {

class SecureStoreModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;

  static constexpr std::size_t kMaxKeyLength = 256;
  static constexpr std::size_t kMaxValueBytes = 64 * 1024;

 private:
  std::optional<std::string> getItem(const std::string& key);
  void setItem(const std::string& key, const SecretString& value);
  void deleteItem(const std::string& key);

  std::shared_ptr<DispatchQueue> queue_ =
      DispatchQueue::make("net.orvanta.securestore.io", DispatchQoS::userInitiated);
};

}  // namespace orvanta
