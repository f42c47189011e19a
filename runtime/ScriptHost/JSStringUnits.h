#pragma once
// A string's characters as the engine holds them. The C API hands them out only as UTF-16, and
// for a string the engine keeps in one byte a character (Latin-1, most text) it widens it into a
// fresh buffer, one character at a time, on every call: for a megabyte that is most of what
// encoding it as UTF-8 costs.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>

namespace orvanta {

// Exactly one of latin1 and utf16 is set unless the string is empty. Valid while the string is
// held and the engine is not re-entered.
struct StringUnits {
  const std::uint8_t* latin1 = nullptr;
  const JSChar* utf16 = nullptr;
  std::size_t length = 0;
};

// Reads the engine's own storage where the library's string layout is the one this build knows,
// which is checked once against the C API on strings of both kinds; otherwise, or for a string
// that does not agree with its own length, the C API's UTF-16 copy.
StringUnits stringUnits(JSStringRef string);

// Whether stringUnits reads the engine's storage in this process, for tests and benchmarks.
bool readsEngineStorage();

}  // namespace orvanta
