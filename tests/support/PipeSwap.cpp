/*
 * Runs the reader on the calling thread while a second thread exchanges the two names and watches
 * a count of finished reads. That count is the only sign of progress, so `read` has to finish well
 * within a second when it is not blocked. Both files are removed once the swapper has been joined.
 */
#include "PipeSwap.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace orvanta::testing {

int readWhilePipeSwapsIn(const std::filesystem::path& path, const std::string& contents,
                         int times, const std::function<void()>& read) {
  const auto pipe = path.string() + ".pipe";
  std::ofstream(path, std::ios::binary) << contents;
  if (::mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("cannot make a pipe");

  std::atomic<int> calls{0};
  std::atomic<bool> done{false};
  std::atomic<int> stalls{0};
  std::thread swapper([&] {
    auto lastProgress = std::chrono::steady_clock::now();
    int lastCalls = 0;
    while (!done.load()) {
      ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE);
      const int now = calls.load();
      if (now != lastCalls) {
        lastCalls = now;
        lastProgress = std::chrono::steady_clock::now();
        continue;
      }
      if (std::chrono::steady_clock::now() - lastProgress < std::chrono::seconds(1)) continue;
      // Stuck: whichever name holds the pipe now, a writer frees the reader blocked on it.
      for (const auto* name : {path.c_str(), pipe.c_str()}) {
        // Non-blocking, because opening a pipe for writing with no reader would otherwise hang
        // this thread; here the open fails instead and is skipped. Closing at once gives the freed
        // reader an end of file.
        const int fd = ::open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
      }
      ++stalls;
      lastProgress = std::chrono::steady_clock::now();
    }
  });
  // One stall is the answer: the rest would each cost a second more.
  for (int i = 0; i < times && stalls.load() == 0; ++i) {
    read();
    ++calls;
  }
  done = true;
  swapper.join();
  std::filesystem::remove(pipe);
  std::filesystem::remove(path);
  return stalls.load();
}

}  // namespace orvanta::testing
