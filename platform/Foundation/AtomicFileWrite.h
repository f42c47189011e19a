#pragma once
// Writing a file so that nobody, not even a crash or a full disk, ever sees it half written: the
// bytes go to a temporary file beside it, are flushed to the disk, and only then take the file's
// name. A failure at any step leaves what was there as it was and removes the temporary file.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace orvanta {

struct AtomicWriteOptions {
  // A new file's permissions, less the process's umask; the app's own files stay the user's alone,
  // files written for the person running the shell (reports, screenshots) follow the umask as any
  // program's do.
  mode_t newFileMode = 0600;
  // Flushed to the disk before it takes the name, so that even a power loss leaves one whole
  // version. Without it the file is still whole for every reader and after a crash of the
  // process, which is all a file rewritten many times a second needs.
  bool flush = true;
};

// Writes `data` to `path`, creating the file or replacing it whole; an existing file keeps its
// permissions. Returns the error of the step that failed, or no error. `path` is used as it is: a
// link in its last component is replaced, not written through, so confine it first.
std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view data,
                                    const AtomicWriteOptions& options = {});
// The same, with the bytes read from the descriptor `source` to its end; `copied` gets their count.
std::error_code writeFileAtomically(const std::filesystem::path& path, int source,
                                    std::int64_t& copied);

// The same, for the file `name` in the open folder `folder`: the temporary file and the rename
// stay in that folder whatever happens to the path that led to it.
std::error_code writeFileAtomicallyAt(int folder, const std::string& name, std::string_view data);

// Like writeFileAtomically, but never replaces anything: when `path` exists already (even if it
// appeared meanwhile) it is left alone and the error is std::errc::file_exists.
std::error_code createFileAtomically(const std::filesystem::path& path, std::string_view data);

// A fresh name for a hidden temporary beside the file `name`, named after it so a leftover from a
// killed process is easy to place: ".name.Xq3Zb9". Create it exclusively (O_EXCL, mkdirat) and
// ask again when it exists.
std::string hiddenTemporaryName(const std::string& name);

}  // namespace orvanta
