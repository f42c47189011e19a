#pragma once
// The scripts of the web globals, embedded at build time from web/*.js and the vendored URL
// parser (see EmbedSources.cmake).

#include <cstddef>

namespace orvanta::web {

struct EmbeddedSource {
  const char* name;
  const char* text;  // NUL-terminated
  std::size_t size;
};

extern const EmbeddedSource kEmbeddedSources[];
extern const std::size_t kEmbeddedSourceCount;

}  // namespace orvanta::web
