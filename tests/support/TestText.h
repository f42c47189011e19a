#pragma once
// Small text helpers shared by the suites that drive the shell through bundles.

#include <filesystem>
#include <string>

namespace orvanta::testing {

// The file's bytes, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

std::string replaceAll(std::string text, const std::string& from, const std::string& to);

// Script helpers for a test bundle: `check(name, ok)`; `rejects(name, promise, code)`, which
// also fails when the error's message matches `privatePattern` (a JavaScript regular expression
// of what a message must never give away); and `run(body)`, which registers "main", runs the
// async body and exits 1 when any check failed.
std::string scriptCheckPrelude(const std::string& privatePattern);

}  // namespace orvanta::testing
