/*
 * Builds the error codes scripts see, from an exception's runtime class or an NSError.
 */
#include "ModuleBridge/Exception.h"

#include <typeinfo>

#include "ModuleBridge/RuntimeName.h"

namespace orvanta {

std::string Exception::code() const {
  std::string name = runtimeClassName(typeid(*this));
  constexpr std::string_view suffix = "Exception";
  // The strict comparison leaves a class named just Exception whole, so its code is not a bare
  // "ERR_".
  if (name.size() > suffix.size() && name.ends_with(suffix))
    name.resize(name.size() - suffix.size());
  return "ERR_" + upperSnakeCase(name);
}

std::string scriptErrorCode(const NSError& error) {
  return error.domain + ":" + std::to_string(error.code);
}

}  // namespace orvanta
