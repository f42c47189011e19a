/*
 * Gets a C++ type's bare name by demangling it and cutting off template arguments and scopes, and
 * turns mixed-case names into upper snake case.
 */
#include "ModuleBridge/RuntimeName.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <memory>

namespace orvanta {

std::string runtimeClassName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Template arguments go first, since they may hold "::" themselves: "a::Box<b::Item>" becomes
  // "a::Box", then "Box".
  if (auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

std::string upperSnakeCase(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = name[i];
    if (std::isupper(c) && i > 0) {
      const unsigned char prev = name[i - 1];
      const bool nextLower =
          i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]));
      // In "HTTPError" the E follows an upper-case P and precedes a lower-case r, so an underscore
      // goes before it; the T, T and P get none.
      if (std::islower(prev) || std::isdigit(prev) || (std::isupper(prev) && nextLower))
        out.push_back('_');
    }
    out.push_back(static_cast<char>(std::toupper(c)));
  }
  return out;
}

}  // namespace orvanta
