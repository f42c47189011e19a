#pragma once
// Class names as the runtime knows them: the unqualified name of a C++ type.

#include <string>
#include <typeinfo>

namespace orvanta {

// "orvanta::(anonymous namespace)::Pbkdf2Exception" gives "Pbkdf2Exception".
std::string runtimeClassName(const std::type_info& type);

template <class T>
std::string runtimeClassName() {
  return runtimeClassName(typeid(T));
}

// "FileSystemNotFound" gives "FILE_SYSTEM_NOT_FOUND"; "Pbkdf2" gives "PBKDF2"; "HTTPError" gives
// "HTTP_ERROR".
std::string upperSnakeCase(const std::string& name);

}  // namespace orvanta
