#pragma once
// A string-keyed dictionary of objects, as the platform's property, option and resource-value
// dictionaries are. Values are looked up and then tested for their class, as callers there do.

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "Foundation/NSObject.h"

class NSDictionary : public NSObject {
 public:
  using Storage = std::map<std::string, std::shared_ptr<NSObject>>;

  NSDictionary() = default;
  explicit NSDictionary(Storage entries) : entries_(std::move(entries)) {}
  static std::shared_ptr<NSDictionary> dictionaryWithEntries(
      std::initializer_list<Storage::value_type> entries) {
    return std::make_shared<NSDictionary>(Storage(entries));
  }

  // Null when the key is absent.
  std::shared_ptr<NSObject> objectForKey(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
  }
  // The value when present and of class T, else null.
  template <class T>
  std::shared_ptr<T> objectForKeyOfClass(const std::string& key) const {
    return std::dynamic_pointer_cast<T>(objectForKey(key));
  }
  std::size_t count() const { return entries_.size(); }
  const Storage& entries() const { return entries_; }

 private:
  Storage entries_;
};
