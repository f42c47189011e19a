#pragma once
// Base64 of byte buffers, as NSData's base64 encoding and decoding do (standard alphabet, with
// padding, no line breaks).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

std::string NSDataBase64EncodedString(const std::vector<std::uint8_t>& bytes);
// Empty when the text is not strict Base64: only the alphabet, padded to a multiple of four.
std::optional<std::vector<std::uint8_t>> NSDataFromBase64EncodedString(const std::string& text);
