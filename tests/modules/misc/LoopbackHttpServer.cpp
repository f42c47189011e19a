/*
 * Answers HTTP requests on a loopback port with fixed replies, from one background thread that
 * takes connections one after another. The constructor binds, listens and learns the port before
 * it starts the thread, so url() is right as soon as the object exists. serve() accepts a
 * connection and sets its time limits, answer() reads one request and sends one reply, and serve()
 * then closes the connection. Pages added by a test are shared with that thread under pagesMutex_
 * and win over the built-in paths. The destructor raises stopping_ and joins the thread before it
 * closes the listener.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace orvanta::testing {

namespace {

// The head's size is tested before each read, so a request may pass this bound by up to one 16 KiB
// buffer before it is dropped.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 1 << 20;

// Port 0 lets the kernel pick a free port, which portOf() then reads back. The caller owns the
// descriptor; it is closed here only when bind fails.
int boundLoopbackSocket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  return fd;
}

int portOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

bool sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // send may take just part of the data, so the loop drops what went out and sends the rest.
    // MSG_NOSIGNAL turns a client that has gone into a failed call; without it SIGPIPE would end
    // the whole test process.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char above 0x7F can be, hence the
  // cast.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value of a header in the request head, or "".
std::string headerValue(const std::string& head, const std::string& name) {
  // Only the head is lowered, so name must be given in lower case. Lowering keeps the length, so
  // offsets found here hold in head too, and the value comes back in its own case.
  const std::string lowered = lower(head);
  const auto at = lowered.find("\r\n" + name + ":");
  if (at == std::string::npos) return "";
  // Skips the line break, the name and the colon: 3 + 6 characters for x-echo.
  auto start = at + 3 + name.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

std::string response(int status, const std::string& reason, const std::string& extraHeaders,
                     const std::string& body) {
  // Each line in extraHeaders must bring its own line break, since the one added after it is the
  // blank line that ends the head.
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nConnection: close\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  listener_ = boundLoopbackSocket();
  if (::listen(listener_, 8) != 0) {
    ::close(listener_);
    throw std::runtime_error("listen failed");
  }
  port_ = portOf(listener_);
  // Started last, because serve() and answer() read listener_ and port_ without a lock.
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stopping_ = true;
  // The listener may be closed only after the join, or the thread could poll a descriptor that is
  // no longer its own.
  thread_.join();
  ::close(listener_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::addPage(const std::string& path, std::string body) {
  std::lock_guard lock(pagesMutex_);
  pages_[path] = std::move(body);
}

void LoopbackHttpServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 100 ms limit brings an idle thread back to look at stopping_, so the destructor does not
    // wait for a client.
    if (::poll(&waiting, 1, 100) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Five seconds for each read or write, not for the whole request: a silent client would
    // otherwise hold the only thread.
    timeval timeout{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    answer(connection);
    ::close(connection);
  }
}

void LoopbackHttpServer::answer(int connection) {
  std::string request;
  char buffer[16 * 1024];
  std::size_t headEnd = std::string::npos;
  while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
    if (request.size() > kMaxHead) return;
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string head = request.substr(0, headEnd + 2);
  // A missing header gives "", which strtoul reads as 0, so such a request has no body.
  const std::size_t length = std::strtoul(headerValue(head, "content-length").c_str(), nullptr, 10);
  if (length > kMaxBody) return;
  // The read that completed the head may have brought the start of the body with it.
  std::string body = request.substr(headEnd + 4);
  while (body.size() < length) {
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    body.append(buffer, static_cast<std::size_t>(n));
  }

  // For "GET /hello HTTP/1.1" methodEnd is 3 and the next space is at 10, so the path is the 10 -
  // 3 - 1 = 6 characters from 4 on.
  const auto methodEnd = head.find(' ');
  const std::string method = head.substr(0, methodEnd);
  const std::string path =
      head.substr(methodEnd + 1, head.find(' ', methodEnd + 1) - methodEnd - 1);
  const std::string self = "http://127.0.0.1:" + std::to_string(port_);

  std::optional<std::string> page;
  {
    // The page is copied out so that the lock is not held while a slow client receives it.
    std::lock_guard lock(pagesMutex_);
    if (const auto it = pages_.find(path); it != pages_.end()) page = it->second;
  }
  if (page) {
    sendAll(connection, response(200, "OK", "", *page));
  } else if (path == "/hello") {
    sendAll(connection, response(200, "OK", "X-Test: yes\r\nX-Multi: a\r\nX-Multi: b\r\n",
                                 method == "HEAD" ? "" : "hello"));
  } else if (path == "/echo") {
    sendAll(connection,
            response(200, "OK", "", method + ":" + headerValue(head, "x-echo") + ":" + body));
  } else if (path == "/redirect") {
    sendAll(connection, response(302, "Found", "Location: " + self + "/hello\r\n", ""));
  } else if (path == "/loop") {
    sendAll(connection, response(302, "Found", "Location: " + self + "/loop\r\n", ""));
  } else if (path == "/to-ftp") {
    sendAll(connection, response(302, "Found", "Location: ftp://127.0.0.1/file\r\n", ""));
  } else if (path.rfind("/inspect", 0) == 0) {
    const std::string json =
        "{\"method\":" + jsonString(method) + ",\"target\":" + jsonString(path) +
        ",\"contentType\":" + jsonString(headerValue(head, "content-type")) +
        ",\"authorization\":" + jsonString(headerValue(head, "authorization")) +
        ",\"body\":" + jsonString(body) + "}";
    sendAll(connection, response(200, "OK", "Content-Type: application/json\r\n", json));
  } else if (path == "/mirror") {
    // The body back as it came, under the Content-Type it came with.
    sendAll(connection, response(200, "OK", "Content-Type: " + headerValue(head, "content-type") + "\r\n", body));
  } else if (path == "/slow") {
    // A byte every 50 ms for 20 s, unless the client goes first.
    if (!sendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 400\r\n\r\n"))
      return;
    for (int i = 0; i < 400 && !stopping_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!sendAll(connection, "x")) return;
    }
  } else if (path == "/big") {
    // No length up front, so the client can only find out by counting.
    if (!sendAll(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
    const std::string chunk(64 * 1024, 'x');
    // 256 full chunks make 16 MiB, and the last send carries the one byte left.
    for (std::size_t sent = 0; sent < kBigBodyBytes; sent += chunk.size())
      if (!sendAll(connection,
                   std::string_view(chunk).substr(0, std::min(chunk.size(), kBigBodyBytes - sent))))
        return;
  } else if (path == "/pattern") {
    std::string pattern(kPatternBytes, '\0');
    // 251 is prime and shares no factor with power-of-two block sizes, so a block that is lost,
    // repeated or moved breaks the pattern.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i % 251);
    sendAll(connection, response(200, "OK", "", pattern));
  } else if (path == "/no-status") {
    sendAll(connection, "hello, with no status line\r\n");
  } else if (path == "/informational-only") {
    // A 103 is an interim reply that a final one must follow; here the connection closes instead.
    sendAll(connection, "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n");
  } else {
    sendAll(connection, response(404, "Not Found", "", "no such page"));
  }
}

int closedLoopbackPort() {
  const int fd = boundLoopbackSocket();
  const int port = portOf(fd);
  ::close(fd);
  return port;
}

}  // namespace orvanta::testing
