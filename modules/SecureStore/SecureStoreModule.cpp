#include "modules/SecureStore/SecureStoreModule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "CommonCrypto/OpenSslLibrary.h"
#include "CommonCrypto/SecureWipe.h"
#include "Foundation/AtomicFileWrite.h"
#include "Foundation/NSDataBase64.h"
#include "Foundation/NSFileManager.h"
#include "ModuleBridge/Exception.h"
#include "ModuleBridge/ModuleErrors.h"
#include "modules/shared/AesGcm/AesGcm.h"

namespace orvanta {

namespace {

enum class SecureStoreError {
  keyFileUnsafe,
  storageFailed,
  storeDamaged,
  valueUnreadable,
  notPrivate
};

constexpr ModuleErrorCase<SecureStoreError> kSecureStoreErrors[] = {
    {SecureStoreError::keyFileUnsafe, "KEY_FILE",
     "The store's key file is not a private file of this user"},
    {SecureStoreError::storageFailed, "STORAGE", "Could not read or write the store"},
    {SecureStoreError::storeDamaged, "DAMAGED", "The store file is damaged"},
    {SecureStoreError::valueUnreadable, "UNREADABLE", "The stored value could not be decrypted"},
    {SecureStoreError::notPrivate, "NOT_PRIVATE",
     "The store's folder or items file is open to other users"},
};
constexpr ModuleErrors secureStoreError("ERR_SECURE_STORE", kSecureStoreErrors);

[[noreturn]] void fail(SecureStoreError error) {
  throw secureStoreError(error);
}

constexpr const char* kItemsFile = "items.json";
constexpr const char* kKeyFile = "key";
// The items file is read whole; anything larger is not this store's.
constexpr off_t kMaxItemsFileBytes = 64 << 20;

// Closes a descriptor on every path out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Wipes the store key's copy in memory however the call ends.
struct StoreKey {
  AesGcm::Bytes bytes;
  ~StoreKey() { commoncrypto::secureWipe(bytes.data(), bytes.size()); }
};

void requireKey(const std::string& key, const char* function) {
  const bool valid = !key.empty() && key.size() <= SecureStoreModule::kMaxKeyLength &&
                     std::all_of(key.begin(), key.end(), [](char c) {
                       const auto u = static_cast<unsigned char>(c);
                       return std::isalnum(u) || c == '.' || c == '_' || c == '-';
                     });
  if (!valid)
    throw ArgumentException(std::string("SecureStore.") + function +
                            ": argument 1 must be a key of 1 to 256 characters from "
                            "A-Z, a-z, 0-9, '.', '_' and '-'");
}

// What each sealed value is bound to: its own key, so a value moved to another key fails.
AesGcm::Bytes additionalDataFor(const std::string& key) {
  const std::string tag = "net.orvanta.securestore.v1:" + key;
  return AesGcm::Bytes(tag.begin(), tag.end());
}

bool readAll(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The store's folder, made private to the user when it is made.
std::filesystem::path storeFolder() {
  const auto support = NSFileManager::defaultManager().URLForDirectory(
      NSSearchPathDirectory::NSApplicationSupportDirectory);
  if (!support) fail(SecureStoreError::storageFailed);
  const std::filesystem::path folder = std::filesystem::path(support->path()) / "SecureStore";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(SecureStoreError::storageFailed);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    fail(SecureStoreError::storageFailed);
  // Whoever may write the folder may swap the files in it.
  if ((info.st_mode & 022) != 0) fail(SecureStoreError::notPrivate);
  return folder;
}

// The existing key, checked before a byte of it is used.
std::optional<StoreKey> readKey(const std::filesystem::path& path) {
  // O_NONBLOCK: a pipe put in the key's place must not hold the call; it is refused below.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    // ELOOP: the key is a symbolic link.
    fail(errno == ELOOP ? SecureStoreError::keyFileUnsafe : SecureStoreError::storageFailed);
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) fail(SecureStoreError::storageFailed);
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0 ||
      info.st_size != static_cast<off_t>(AesGcm::kKeySize))
    fail(SecureStoreError::keyFileUnsafe);
  StoreKey key{AesGcm::Bytes(AesGcm::kKeySize)};
  if (!readAll(file.fd, key.bytes.data(), key.bytes.size())) fail(SecureStoreError::storageFailed);
  return key;
}

// The store's key: the one on disk, or a new one put in place without ever replacing another.
StoreKey loadOrCreateKey(const std::filesystem::path& folder) {
  const auto path = folder / kKeyFile;
  if (auto key = readKey(path)) return std::move(*key);
  StoreKey fresh;
  try {
    fresh.bytes = AesGcm::generateKey();
  } catch (AesGcm::AesGcmError) {
    fail(SecureStoreError::storageFailed);
  }
  const auto error = createFileAtomically(
      path, {reinterpret_cast<const char*>(fresh.bytes.data()), fresh.bytes.size()});
  // A key that appeared meanwhile wins over this one.
  if (error == std::errc::file_exists) {
    if (auto key = readKey(path)) return std::move(*key);
  }
  if (error) fail(SecureStoreError::storageFailed);
  return fresh;
}

// The item's name as the items file holds it: a keyed hash, so the file tells one who reads it
// without the key nothing of what is kept.
std::string storedName(const StoreKey& key, const std::string& item) {
  // The names get a key of their own, derived from the store's, which stays a cipher key only.
  static constexpr char kPurpose[] = "net.orvanta.securestore.item-names.v2";
  const auto* ssl = commoncrypto::openSslLibrary().getOrReport();
  if (!ssl) fail(SecureStoreError::storageFailed);
  StoreKey nameKey{AesGcm::Bytes(EVP_MAX_MD_SIZE)};
  unsigned length = 0;
  if (!ssl->HMAC(ssl->EVP_sha256(), key.bytes.data(), static_cast<int>(key.bytes.size()),
                 reinterpret_cast<const unsigned char*>(kPurpose), sizeof kPurpose - 1,
                 nameKey.bytes.data(), &length))
    fail(SecureStoreError::storageFailed);
  unsigned char mac[EVP_MAX_MD_SIZE];
  if (!ssl->HMAC(ssl->EVP_sha256(), nameKey.bytes.data(), static_cast<int>(length),
                 reinterpret_cast<const unsigned char*>(item.data()), item.size(), mac, &length))
    fail(SecureStoreError::storageFailed);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (unsigned i = 0; i < length; ++i) {
    name += kHex[mac[i] >> 4];
    name += kHex[mac[i] & 15];
  }
  return name;
}

using Items = std::map<std::string, std::string>;  // stored name -> Base64 of the sealed value

// The items, keyed by stored name. A store written before names were hashed (version 1) keeps
// them in the clear; with the key at hand they are hashed as they are read, and the next write
// leaves the file in the current form. Without the key, such names stay as they are.
Items readItems(const std::filesystem::path& folder, const StoreKey* key) {
  const auto path = folder / kItemsFile;
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) {
    if (errno == ENOENT) return {};
    fail(SecureStoreError::storageFailed);
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) fail(SecureStoreError::storageFailed);
  if (!S_ISREG(info.st_mode) || info.st_size > kMaxItemsFileBytes)
    fail(SecureStoreError::storeDamaged);
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) fail(SecureStoreError::notPrivate);
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  if (!readAll(file.fd, reinterpret_cast<std::uint8_t*>(text.data()), text.size()))
    fail(SecureStoreError::storageFailed);

  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  const int version = json.is_object() ? json.value("version", 0) : 0;
  if ((version != 1 && version != 2) || !json.contains("items") || !json["items"].is_object())
    fail(SecureStoreError::storeDamaged);
  Items items;
  for (const auto& [name, value] : json["items"].items()) {
    if (!value.is_string()) fail(SecureStoreError::storeDamaged);
    items.emplace(version == 1 && key ? storedName(*key, name) : name, value.get<std::string>());
  }
  return items;
}

void writeItems(const std::filesystem::path& folder, const Items& items) {
  nlohmann::json json = {{"version", 2}, {"items", nlohmann::json::object()}};
  for (const auto& [name, sealed] : items) json["items"][name] = sealed;
  if (writeFileAtomically(folder / kItemsFile, json.dump())) fail(SecureStoreError::storageFailed);
}

}  // namespace

ModuleDefinition SecureStoreModule::definition() {
  ModuleDefinition d;
  d.scriptName("SecureStore");
  d.asyncFunction("setItem", [this](std::string key, SecretString value) {
     setItem(key, value);
   }).queue(queue_);
  d.asyncFunction("getItem", [this](std::string key) { return getItem(key); }).queue(queue_);
  d.asyncFunction("deleteItem", [this](std::string key) { deleteItem(key); }).queue(queue_);
  return d;
}

void SecureStoreModule::setItem(const std::string& key, const SecretString& value) {
  requireKey(key, "setItem");
  if (value.size() > kMaxValueBytes)
    throw ArgumentException("SecureStore.setItem: argument 2 must be at most 65536 bytes");

  const auto folder = storeFolder();
  const StoreKey storeKey = loadOrCreateKey(folder);
  Items items = readItems(folder, &storeKey);
  AesGcm::Bytes sealed;
  try {
    sealed = AesGcm::seal(storeKey.bytes, value.bytes(), additionalDataFor(key));
  } catch (AesGcm::AesGcmError) {
    fail(SecureStoreError::storageFailed);
  }
  items.insert_or_assign(storedName(storeKey, key), NSDataBase64EncodedString(sealed));
  writeItems(folder, items);
}

std::optional<std::string> SecureStoreModule::getItem(const std::string& key) {
  requireKey(key, "getItem");
  const auto folder = storeFolder();
  // Reading never makes a key: without the one the values were sealed under they are lost
  // anyway, and no name can be found.
  const auto storeKey = readKey(folder / kKeyFile);
  const Items items = readItems(folder, storeKey ? &*storeKey : nullptr);
  if (!storeKey) {
    if (items.empty()) return std::nullopt;
    fail(SecureStoreError::valueUnreadable);
  }
  const auto it = items.find(storedName(*storeKey, key));
  if (it == items.end()) return std::nullopt;
  const auto sealed = NSDataFromBase64EncodedString(it->second);
  if (!sealed) fail(SecureStoreError::storeDamaged);
  StoreKey plaintext;  // wiped like a key, since it is the secret
  try {
    plaintext.bytes = AesGcm::open(storeKey->bytes, *sealed, additionalDataFor(key));
  } catch (AesGcm::AesGcmError) {
    fail(SecureStoreError::valueUnreadable);
  }
  return std::string(plaintext.bytes.begin(), plaintext.bytes.end());
}

// Deleting a key that is not there succeeds: the outcome the script asked for holds.
void SecureStoreModule::deleteItem(const std::string& key) {
  requireKey(key, "deleteItem");
  const auto folder = storeFolder();
  const auto storeKey = readKey(folder / kKeyFile);
  Items items = readItems(folder, storeKey ? &*storeKey : nullptr);
  if (!storeKey) {
    if (items.empty()) return;
    fail(SecureStoreError::valueUnreadable);
  }
  if (items.erase(storedName(*storeKey, key)) == 0) return;
  writeItems(folder, items);
}

}  // namespace orvanta
