#pragma once
// Arguments a module declares secret (a password, a key, a value to keep sealed): converted
// straight out of the call's arguments into a buffer that wipes itself, so that no other copy of
// them is left behind in the bridge. Moving one leaves nothing in the source; releasing one wipes
// its whole capacity first. Not copyable: a copy is a secret nobody wipes.
//
//   d.asyncFunction("deriveKey", [](SecretBytes password, SecretBytes salt) { ... });

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ScriptInterface/ScriptValue.h"

namespace orvanta {

// Overwrites the bytes with zeros, in a way the optimiser cannot drop.
void wipeSecret(void* data, std::size_t size);

// Wipes what a call's arguments hold (bytes, text, numbers, at any depth). For arguments the call
// refused before they were taken apart: a secret among them goes no further, but is not left
// behind either.
void wipeArguments(ScriptArray& arguments);

template <class Storage>
class Secret {
 public:
  using value_type = typename Storage::value_type;

  Secret() = default;
  // Takes the storage over without copying it; what a short string leaves in the source is
  // wiped there.
  explicit Secret(Storage&& storage) : storage_(std::move(storage)) { wipeStorage(storage); }
  Secret(const value_type* data, std::size_t size) : storage_(data, data + size) {}
  ~Secret() { wipe(); }
  Secret(Secret&& other) noexcept : storage_(std::move(other.storage_)) {
    wipeStorage(other.storage_);
  }
  Secret& operator=(Secret&& other) noexcept {
    if (this == &other) return *this;
    wipe();
    storage_ = std::move(other.storage_);
    wipeStorage(other.storage_);
    return *this;
  }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  const value_type* data() const { return storage_.data(); }
  std::size_t size() const { return storage_.size(); }
  bool empty() const { return storage_.empty(); }
  std::span<const value_type> span() const { return {storage_.data(), storage_.size()}; }
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(storage_.data()), storage_.size()};
  }

  void wipe() { wipeStorage(storage_); }

 private:
  static void wipeStorage(Storage& storage) {
    if (storage.capacity() != 0)
      wipeSecret(storage.data(), storage.capacity() * sizeof(value_type));
  }

  Storage storage_;
};

using SecretBytes = Secret<ScriptBytes>;
using SecretString = Secret<std::string>;

}  // namespace orvanta
