#pragma once
// One GET under the fetch module's limits (http and https only, also after redirects, at most
// five redirects, thirty seconds, a body of at most `maxBytes`), for the shell's own loads, such as
// a network picture of the script's screen. Any thread; blocks for the transfer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {

struct HttpGetResult {
  bool ok = false;
  std::vector<std::uint8_t> body;  // when ok
  std::string failure;             // when not: why, in words for a person, naming no URL
};

HttpGetResult httpGet(const std::string& url, std::size_t maxBytes);

}  // namespace orvanta
