/*
 * Runs one blocking GET through libcurl and returns either the whole body or a readable reason.
 * httpGet points the write callback, onBody, at a Transfer on its own stack, then judges the
 * outcome in order: size, transport error, status. Each failure returns early, so ok is set only
 * at the end.
 */
#include "modules/Fetch/HttpGet.h"

#include <chrono>
#include <memory>

#include "LazyLibrary/LazyLibrary.h"
#include "modules/Fetch/CurlLibrary.h"
#include "modules/Fetch/FetchModule.h"

namespace orvanta {

namespace {

struct Transfer {
  std::vector<std::uint8_t> body;
  std::size_t maxBytes;
  bool tooLarge = false;
};

// Counts bytes after libcurl has decoded them. With a limit of 10 and 8 bytes held, a piece of 2
// still fits, while a piece of 3 ends the transfer.
size_t onBody(char* data, size_t size, size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const size_t n = size * count;
  if (transfer.body.size() + n > transfer.maxBytes) {
    transfer.tooLarge = true;
    return 0;  // ends the transfer
  }
  transfer.body.insert(transfer.body.end(), data, data + n);
  return n;
}

}  // namespace

HttpGetResult httpGet(const std::string& url, std::size_t maxBytes) {
  HttpGetResult result;
  const CurlLibrary* curl = nullptr;
  try {
    curl = &CurlLibrary::shared();
  } catch (const LibraryUnavailable& error) {
    result.failure = error.what();
    return result;
  }
  std::unique_ptr<CURL, decltype(curl->easy_cleanup)> easy(curl->easy_init(), curl->easy_cleanup);
  if (!easy) {
    result.failure = "the transfer could not be set up";
    return result;
  }
  CURL* h = easy.get();
  Transfer transfer{{}, maxBytes};
  curl->easy_setopt(h, CURLOPT_URL, url.c_str());
  curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl->easy_setopt(h, CURLOPT_MAXREDIRS, FetchModule::kMaxRedirects);
  curl->easy_setopt(h, CURLOPT_TIMEOUT_MS,
                    static_cast<long>(std::chrono::milliseconds(FetchModule::kTimeout).count()));
  curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl->easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  // Stops early when the server announces too large a length; onBody covers unannounced lengths
  // and bodies that grow when decoded.
  curl->easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl->easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl->easy_perform(h);
  // Tested before the general error, since the 0 from onBody surfaces as a write error whose text
  // would hide the real reason.
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    result.failure = "the response is larger than " + std::to_string(maxBytes >> 20) + " MiB";
    return result;
  }
  if (code != CURLE_OK) {
    result.failure = curl->easy_strerror(code);
    return result;
  }
  long status = 0;
  curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // After redirects this is the last response's status.
  if (status < 200 || status > 299) {
    result.failure = "the server answered with status " + std::to_string(status);
    return result;
  }
  result.ok = true;
  result.body = std::move(transfer.body);
  return result;
}

}  // namespace orvanta
