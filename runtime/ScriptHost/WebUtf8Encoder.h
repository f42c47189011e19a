#pragma once
// UTF-8 from a string's characters as the engine holds them, one byte or two a character, as the
// Encoding standard's UTF-8 encoder has it: a lone surrogate becomes U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ScriptHost/JSStringUnits.h"

namespace orvanta::web {

// How many bytes the UTF-8 of `text` takes.
std::size_t utf8Length(const StringUnits& text);

// Writes as much of `text` as fits in `capacity` bytes, never part of a character; returns the
// UTF-16 code units read and sets `written`.
std::size_t encodeUtf8(const StringUnits& text, std::uint8_t* out, std::size_t capacity,
                       std::size_t& written);

// The whole of `text` as UTF-8.
std::string utf8String(const StringUnits& text);

}  // namespace orvanta::web
