#pragma once
// Replacing a file's contents so that nobody, not even a crash or a full disk, ever leaves a file
// half written: the bytes go to a temporary file beside it, are flushed to the disk and the
// temporary file is renamed over the old one. A failure at any step leaves the old file as it was
// and removes the temporary file.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace orvanta {

// Writes `data` to `path`, creating the file or replacing it whole; an existing file keeps its
// permissions. Returns the error of the step that failed, or no error. `path` is used as it is:
// a link in its last component is replaced, not written through, so confine it first.
// A mkstemp/mkdtemp template for a hidden temporary beside `path`, named after it so a leftover
// from a killed process is easy to place: "dir/.name.XXXXXX".
std::string hiddenTemporaryTemplate(const std::filesystem::path& path);

std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view data);

}  // namespace orvanta
