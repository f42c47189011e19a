#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the fetch module's tests: one connection at a time,
// every response closes its connection, every read bounded in size and time. /hello, /echo (the
// method, X-Echo and the body), /inspect (the request as JSON), /mirror (the body and its
// Content-Type back), /slow (a byte every 50 ms), /redirect, /loop, /to-ftp, /big, /pattern
// (bytes i % 251 with their length up front), and the pages a test adds; anything else is a 404.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace orvanta::testing {

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;
  // Serves `body` with status 200 at `path` from now on.
  void addPage(const std::string& path, std::string body);

  // The size of the body /big sends: one byte over the fetch module's cap.
  static constexpr std::size_t kBigBodyBytes = (std::size_t{16} << 20) + 1;
  // The size of the body /pattern sends: large enough to be handed to the script without a copy.
  static constexpr std::size_t kPatternBytes = std::size_t{1} << 20;

 private:
  void serve();
  void answer(int connection);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex pagesMutex_;  // guards pages_
  std::map<std::string, std::string> pages_;
  std::thread thread_;
};

// A loopback port that nothing listens on (bound, then released).
int closedLoopbackPort();

}  // namespace orvanta::testing
