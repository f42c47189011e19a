#pragma once
// A regular file that keeps turning into a named pipe and back: a reader that looks at the path
// and then opens it blocking is caught, sooner or later, opening the pipe, where it waits for a
// writer forever. The swap watches for that: a reader that makes no progress for a second is
// freed (a writer opens the pipe) and the stall is recorded.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

namespace orvanta::testing {

// Calls `read` up to `times` times while the file at `path` (made with `contents`) and a pipe
// swap places as fast as they can. Returns how many calls were stuck in the pipe; it stops
// calling after the first.
int readWhilePipeSwapsIn(const std::filesystem::path& path, const std::string& contents,
                         int times, const std::function<void()>& read);

}  // namespace orvanta::testing
