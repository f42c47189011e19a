/*
 * Keeps a table from class names to factories behind one mutex, so that objects can be created by
 * name.
 */
#include "Foundation/NSObject.h"

#include <map>
#include <mutex>

namespace {
struct Registry {
  std::mutex mutex;  // guards classes
  std::map<std::string, NSClassFactory> classes;
};
// Built on first use, because classes register during static initialisation, possibly before a
// global in this file would exist.
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

bool NSRegisterClass(const std::string& name, NSClassFactory factory) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.classes.emplace(name, std::move(factory)).second;
}

std::shared_ptr<NSObject> NSCreateInstanceOfClass(const std::string& name) {
  NSClassFactory factory;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(name);
    if (it == r.classes.end()) return nullptr;
    // The factory is copied and called after the lock is released, so a constructor may itself use
    // the registry without a deadlock.
    factory = it->second;
  }
  return factory();
}

bool NSClassExists(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.classes.count(name) != 0;
}
