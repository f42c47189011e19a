/*
 * Overwrites secrets with zeros in place, walking a call's argument tree: nested arrays and record
 * values go back through wipeArguments, dictionary elements through wipeValue, until plain values
 * are reached.
 */
#include "ModuleBridge/SecretBytes.h"

#include <string.h>

namespace orvanta {

void wipeSecret(void* data, std::size_t size) {
  if (data && size) ::explicit_bzero(data, size);
}

namespace {

void wipeValue(ScriptValue& value) {
  if (value.is<ScriptBytes>()) {
    auto& bytes = value.as<ScriptBytes>();
    // The capacity, not the size: longer content held earlier may still lie beyond the current
    // end.
    wipeSecret(bytes.data(), bytes.capacity());
  } else if (value.is<std::string>()) {
    auto& text = value.as<std::string>();
    wipeSecret(text.data(), text.capacity());
  } else if (value.is<double>()) {
    value = ScriptValue(0.0);
  } else if (value.is<ScriptArray>()) {
    wipeArguments(value.as<ScriptArray>());
  } else if (value.is<ScriptDictionary>()) {
    for (auto& [key, element] : value.as<ScriptDictionary>()) wipeValue(element);
  } else if (value.is<ScriptRecords>()) {
    wipeArguments(value.as<ScriptRecords>().values);
  }
}

}  // namespace

void wipeArguments(ScriptArray& arguments) {
  for (auto& value : arguments) wipeValue(value);
}

}  // namespace orvanta
