/*
 * Reads files whole, substitutes text, and builds the JavaScript prelude for test bundles by
 * filling a placeholder in a script template.
 */
#include "TestText.h"

#include <fstream>
#include <sstream>

namespace orvanta::testing {

std::string readFile(const std::filesystem::path& path) {
  // Binary mode keeps line endings untouched.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Searching resumes after the inserted text, so replacing "a" with "aa" in "aba" ends at "aabaa"
// rather than looping.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The pattern is pasted directly before .test(), so it must be a complete regex literal, slashes
// included.
std::string scriptCheckPrelude(const std::string& privatePattern) {
  return replaceAll(R"JS(
let failures = 0;
const check = (name, ok) => { if (!ok) { failures++; console.error("FAIL " + name); } };
const rejects = async (name, promise, code) => {
  try { await promise; check(name + ": resolved", false); }
  catch (e) {
    check(name + ": got " + e.code + " (" + e.message + ")", e.code === code);
    check(name + ": message gives nothing private away", !@PRIVATE@.test(e.message));
  }
};
const run = (body) => host.registerApplication("main", async () => {
  try { await body(); }
  catch (e) { check("unexpected " + e.code + " " + e.message + "\n" + e.stack, false); }
  host.exit(failures ? 1 : 0);
});
)JS",
                    "@PRIVATE@", privatePattern);
}

}  // namespace orvanta::testing
