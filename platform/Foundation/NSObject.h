#pragma once
// The root of classes that the runtime can create by name, as the platform's class lookup does.

#include <functional>
#include <memory>
#include <string>

class NSObject {
 public:
  virtual ~NSObject() = default;
};

using NSClassFactory = std::function<std::shared_ptr<NSObject>()>;

// Registers a class under its runtime name. Registering a name twice keeps the first.
bool NSRegisterClass(const std::string& name, NSClassFactory factory);
// Creates an instance of the class registered under the name, or null when there is none.
std::shared_ptr<NSObject> NSCreateInstanceOfClass(const std::string& name);
bool NSClassExists(const std::string& name);

// Registers class T under its own name at static initialisation. The library that holds the
// registration must be linked whole, or the linker drops it.
#define NS_REGISTER_CLASS(T)                                                  \
  [[maybe_unused]] static const bool nsClassRegistered_##T = NSRegisterClass( \
      #T, [] { return std::static_pointer_cast<NSObject>(std::make_shared<T>()); })
