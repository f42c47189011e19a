#include "modules/Fetch/FetchModule.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>
#include <optional>

#include "ModuleBridge/Exception.h"
#include "ModuleBridge/ModuleErrors.h"
#include "modules/Fetch/CurlLibrary.h"

namespace orvanta {

namespace {

// Failures other than rejected arguments, which throw ArgumentException instead. errorFor chooses
// among these after a transfer; begin throws cancelled and request throws network directly.
enum class FetchError {
  unsupportedProtocol,
  tooManyRedirects,
  timedOut,
  bodyTooLarge,
  cancelled,
  network
};

// Every failure of a request. The message names what failed, never the URL or a header: either
// may carry a credential.
constexpr ModuleErrorCase<FetchError> kFetchErrors[] = {
    {FetchError::unsupportedProtocol, "UNSUPPORTED_PROTOCOL",
     "A redirect led to a URL that is not http or https"},
    {FetchError::tooManyRedirects, "TOO_MANY_REDIRECTS",
     "The request was redirected more than 5 times"},
    {FetchError::timedOut, "TIMEOUT", "The request took longer than 30 seconds"},
    {FetchError::bodyTooLarge, "BODY_TOO_LARGE", "The response body is larger than 16 MiB"},
    {FetchError::cancelled, "CANCELLED", "The request was cancelled"},
    {FetchError::network, "NETWORK", "The request failed"},
};
constexpr ModuleErrors fetchError("ERR_FETCH", kFetchErrors);

// curlCode matters only for network, where its text is appended; the other errors use their fixed
// message from the table.
ModuleError fetchFailure(FetchError error, CURLcode curlCode) {
  // libcurl's text for a code is fixed and names nothing of the request.
  if (error == FetchError::network)
    return fetchError(
        error, std::string("The request failed: ") + CurlLibrary::shared().easy_strerror(curlCode));
  return fetchError(error);
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Takes unsigned char because std::isalnum is undefined for negative values, which a plain char
// above 0x7f can be.
bool isTokenChar(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Rejects spaces, colons and line breaks along with the empty string, so neither a method nor a
// header name can spill into the rest of its line.
bool isToken(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return isTokenChar(static_cast<unsigned char>(c));
  });
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The URL parsed once, so what was checked is exactly what libcurl fetches.
Url parseUrl(const CurlLibrary& curl, const std::string& text) {
  Url url(curl.url(), curl.url_cleanup);
  char* scheme = nullptr;
  // c_str() ends at the first NUL, so text with one inside would be checked and fetched only in
  // part. Flags of 0 make libcurl neither guess nor default a scheme, so "example.com/a" fails
  // here.
  const bool parsed = url && text.find('\0') == std::string::npos &&
                      curl.url_set(url.get(), CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
                      curl.url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  const std::string name = scheme ? lowerCase(scheme) : "";
  // url_get allocates the scheme string; it is copied into name and freed before the throw below,
  // so a refused URL does not leak it.
  curl.free(scheme);
  if (!parsed || (name != "http" && name != "https"))
    throw ArgumentException("Fetch.request: argument 1 must be an absolute http or https URL");
  return url;
}

// Ignores case, so "Trace" is caught too. Shared by the method argument and the override headers,
// which keeps both under one rule.
bool isForbiddenMethod(std::string method) {
  method = lowerCase(std::move(method));
  return method == "connect" || method == "trace" || method == "track";
}

void requireMethod(const std::string& method, bool hasBody) {
  if (!isToken(method))
    throw ArgumentException("Fetch.request: argument 2 must be an HTTP method name");
  // As in the web's fetch: these would turn the connection into something other than a request.
  if (isForbiddenMethod(method))
    throw ArgumentException("Fetch.request: argument 2 must not be CONNECT, TRACE or TRACK");
  if (hasBody && (method == "GET" || method == "HEAD"))
    throw ArgumentException("Fetch.request: a GET or HEAD request takes no body");
}

// The request headers a browser's fetch keeps for itself: they frame the message, name the peer,
// or speak for the user agent. A wrong Content-Length alone leaves the request hanging.
bool isForbiddenHeader(const std::string& name, const std::string& value) {
  // Entries must be lower case, since they are compared with the lowered name.
  static const char* const kForbidden[] = {"accept-charset",
                                           "accept-encoding",
                                           "access-control-request-headers",
                                           "access-control-request-method",
                                           "connection",
                                           "content-length",
                                           "cookie",
                                           "cookie2",
                                           "date",
                                           "dnt",
                                           "expect",
                                           "host",
                                           "keep-alive",
                                           "origin",
                                           "referer",
                                           "set-cookie",
                                           "te",
                                           "trailer",
                                           "transfer-encoding",
                                           "upgrade",
                                           "via"};
  const std::string lower = lowerCase(name);
  if (std::any_of(std::begin(kForbidden), std::end(kForbidden),
                  [&](const char* forbidden) { return lower == forbidden; }))
    return true;
  if (lower.starts_with("proxy-") || lower.starts_with("sec-")) return true;
  // These smuggle in a method the request itself may not use.
  if (lower == "x-http-method" || lower == "x-http-method-override" ||
      lower == "x-method-override") {
    // The value may list several methods. For "GET, trace" the first piece is "GET", start moves
    // to 4, and the second piece " trace" is trimmed to "trace" and refused.
    std::size_t start = 0;
    while (start <= value.size()) {
      std::size_t end = value.find(',', start);
      if (end == std::string::npos) end = value.size();
      std::string method = value.substr(start, end - start);
      method.erase(0, method.find_first_not_of(" \t"));
      // For a blank piece find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase
      // leaves an empty string rather than throwing.
      method.erase(method.find_last_not_of(" \t") + 1);
      if (isForbiddenMethod(method)) return true;
      start = end + 1;
    }
  }
  return false;
}

// Each header as libcurl takes it; names must be tokens and values free of line breaks, so no
// header can smuggle in another.
HeaderList headerList(const CurlLibrary& curl, const ScriptDictionary& headers) {
  HeaderList list(nullptr, curl.slist_free_all);
  bool hasContentType = false;
  for (const auto& [name, value] : headers) {
    if (!isToken(name))
      throw ArgumentException("Fetch.request: argument 3 has a header name that is not a token");
    if (!value.is<std::string>())
      throw ArgumentException("Fetch.request: argument 3 must map header names to strings");
    const auto& text = value.as<std::string>();
    // The explicit length 3 keeps the NUL in the search set. A NUL in a value would otherwise cut
    // the line short at c_str() below.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      throw ArgumentException("Fetch.request: argument 3 has a header value with a line break");
    if (isForbiddenHeader(name, text))
      throw ArgumentException(
          "Fetch.request: argument 3 sets a header that only the shell may set (framing, host, "
          "cookies, origin, proxy or Sec- headers)");
    hasContentType = hasContentType || lowerCase(name) == "content-type";
    // "Name;" is libcurl's way to send a header with an empty value; "Name:" would remove it.
    const std::string line = text.empty() ? name + ";" : name + ": " + text;
    // slist_append returns the head of the list, or null while leaving the old list intact, so
    // list keeps ownership until success is known. The release must come before the reset: the
    // head is usually the same pointer, and reset alone would free the list just extended.
    curl_slist* next = curl.slist_append(list.get(), line.c_str());
    if (!next) throw std::bad_alloc();
    list.release();
    list.reset(next);
  }
  // For libcurl's own headers: a name followed by a bare colon stops it from sending the one it
  // would add by itself.
  auto add = [&](const char* line) {
    curl_slist* next = curl.slist_append(list.get(), line);
    if (!next) throw std::bad_alloc();
    list.release();
    list.reset(next);
  };
  // libcurl would otherwise wait for a 100 Continue before sending a large body.
  add("Expect:");
  // libcurl would otherwise label every body as a form the script never said it sent.
  if (!hasContentType) add("Content-Type:");
  return list;
}

// What one transfer shares with its callbacks. libcurl holds a raw pointer to it, so it must
// outlive easy_perform. The callbacks run on the thread inside easy_perform, so only the two
// flags, which other threads set, are atomic. Both pointers must be set before the transfer
// starts, as onProgress does not test them for null.
struct Transfer {
  const std::atomic<bool>* stopping = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  ScriptBytes body;
  ScriptDictionary headers;
  std::string statusText;
  // Tells an oversized body apart from other write errors, which libcurl reports with the same
  // code.
  bool bodyTooLarge = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  // Compares with the room left instead of adding, so nothing can overflow; body never exceeds the
  // limit, so the subtraction cannot wrap. With 16777000 of 16777216 bytes held, a chunk of 216
  // fits and one of 217 is refused.
  if (length > FetchModule::kMaxBodyBytes - transfer->body.size()) {
    transfer->bodyTooLarge = true;
    // Returning less than length makes libcurl abort the transfer with a write error.
    return 0;
  }
  transfer->body.insert(transfer->body.end(), data, data + length);
  return length;
}

// The body is written into room reserved once, as large as the response says it is (within the
// cap), rather than grown and copied as it arrives. A compressed body may still outgrow it.
void reserveBody(Transfer& transfer, std::string_view length) {
  std::size_t bytes = 0;
  const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bytes);
  if (error != std::errc() || end != length.data() + length.size()) return;
  transfer.body.reserve(std::min(bytes, FetchModule::kMaxBodyBytes));
}

// Called once per header line of every response, redirects included; only the last response's
// headers are kept. Repeated headers are joined with ", " as fetch's Headers does.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // "HTTP/1.1 200 OK": the reason phrase is whatever follows the code (HTTP/2 sends none).
    transfer->headers.clear();
    const auto code = line.find(' ');
    const auto reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
    transfer->statusText =
        reason == std::string_view::npos ? std::string() : std::string(line.substr(reason + 1));
    return length;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return length;
  const std::string name = lowerCase(std::string(line.substr(0, colon)));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (name == "content-length") reserveBody(*transfer, value);
  auto [it, inserted] = transfer->headers.try_emplace(name, std::string(value));
  if (!inserted) it->second.as<std::string>() += ", " + std::string(value);
  return length;
}

// libcurl calls this repeatedly during a transfer, also while no data moves. A nonzero result
// aborts with CURLE_ABORTED_BY_CALLBACK, so shutdown and cancellation both reach the script as
// CANCELLED.
int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<Transfer*>(context);
  return transfer->stopping->load() || transfer->cancelled->load() ? 1 : 0;
}

FetchError errorFor(const CurlLibrary& curl, CURL* h, CURLcode code, const Transfer& transfer) {
  // Must come before the switch: when onBody refuses a chunk the code is a plain write error,
  // which the default case would report as NETWORK.
  if (transfer.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) return FetchError::bodyTooLarge;
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: {
      // The URL asked for was http or https, so this is a redirect elsewhere, unless the reply
      // was no HTTP at all (no status line), which libcurl reports the same way.
      long status = 0;
      // A 302 to an ftp URL leaves status 302 and gives unsupportedProtocol; a reply with no
      // status line leaves 0 and gives network.
      curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
      return status >= 300 && status < 400 ? FetchError::unsupportedProtocol : FetchError::network;
    }
    case CURLE_TOO_MANY_REDIRECTS:
      return FetchError::tooManyRedirects;
    case CURLE_OPERATION_TIMEDOUT:
      return FetchError::timedOut;
    case CURLE_ABORTED_BY_CALLBACK:
      return FetchError::cancelled;
    default:
      return FetchError::network;
  }
}

}  // namespace

FetchModule::FetchModule(std::weak_ptr<AppContext> appContext) : Module(std::move(appContext)) {}

ModuleDefinition FetchModule::definition() {
  ModuleDefinition d;
  d.scriptName("Fetch");
  d.asyncFunction("request", [this](std::string url, std::string method,
                                    std::optional<ScriptDictionary> headers,
                                    std::optional<ScriptBytes> body,
                                    std::optional<std::string> requestId) {
     // An omitted body and an empty one are the same from here on: both count as no body.
     return request(url, method, headers.value_or(ScriptDictionary{}), body.value_or(ScriptBytes{}),
                    requestId);
   }).queue(queue_);
  // On its own queue: the request queue is busy with the very transfer to cancel.
  d.asyncFunction("cancel", [this](std::string requestId) {
     cancel(requestId);
   }).queue(cancelQueue_);
  // The weak pointer keeps the hook from extending the module's life. Nothing clears stopping_
  // again, so requests still queued are aborted as well once their transfer starts.
  d.destroyHook([weak = weakFrom(this)] {
    if (auto self = weak.lock()) self->stopping_ = true;
  });
  return d;
}

void FetchModule::cancel(const std::string& requestId) {
  std::lock_guard lock(cancelMutex_);
  // With no named request running currentRequest_ is empty and equals no id, so the id is
  // remembered below.
  if (currentRequest_ == requestId) {
    currentCancelled_ = true;
    return;
  }
  // An id whose request has already ended is stored too, since it looks the same as one not yet
  // begun. An entry cancels the next request that begins with its id.
  cancelledEarly_.push_back(requestId);
  // The 257th entry pushes out the oldest.
  if (cancelledEarly_.size() > kMaxEarlyCancellations) cancelledEarly_.pop_front();
}

void FetchModule::begin(const std::optional<std::string>& requestId) {
  // Publishing the id and searching the early cancellations under one lock leaves no gap: a
  // concurrent cancel either has its id in the list already or finds the request current.
  std::lock_guard lock(cancelMutex_);
  currentCancelled_ = false;
  currentRequest_ = requestId;
  // A request without an id cannot be cancelled by the script, only by the destroy hook.
  if (!requestId) return;
  const auto early = std::find(cancelledEarly_.begin(), cancelledEarly_.end(), *requestId);
  if (early == cancelledEarly_.end()) return;
  cancelledEarly_.erase(early);
  // The caller's guard does not exist yet when this throws, so end will not run and the id has to
  // be withdrawn here.
  currentRequest_.reset();
  throw fetchFailure(FetchError::cancelled, CURLE_ABORTED_BY_CALLBACK);
}

void FetchModule::end() {
  std::lock_guard lock(cancelMutex_);
  currentRequest_.reset();
  currentCancelled_ = false;
}

ScriptDictionary FetchModule::request(const std::string& urlText, const std::string& method,
                                      const ScriptDictionary& headers, const ScriptBytes& body,
                                      const std::optional<std::string>& requestId) {
  const CurlLibrary* library = nullptr;
  try {
    // A library that fails to load becomes an ordinary NETWORK error for the script.
    library = &CurlLibrary::shared();
  } catch (const LibraryUnavailable&) {
    throw fetchError(FetchError::network,
                     "The request failed: the network library cannot be loaded");
  }
  const CurlLibrary& curl = *library;
  // url and list are declared before easy and so destroyed after it. libcurl keeps pointers to
  // both rather than copies, so they must live as long as the handle uses them.
  Url url = parseUrl(curl, urlText);
  requireMethod(method, !body.empty());
  if (body.size() > kMaxBodyBytes)
    throw ArgumentException("Fetch.request: argument 4 must be at most 16 MiB");
  HeaderList list = headerList(curl, headers);

  Easy easy(curl.easy_init(), curl.easy_cleanup);
  if (!easy) throw fetchFailure(FetchError::network, CURLE_OUT_OF_MEMORY);
  CURL* h = easy.get();
  Transfer transfer;
  transfer.stopping = &stopping_;
  transfer.cancelled = &currentCancelled_;

  curl.easy_setopt(h, CURLOPT_CURLU, url.get());
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  // Five redirects are followed; a sixth ends in CURLE_TOO_MANY_REDIRECTS.
  curl.easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  // 30 seconds become 30000 ms, covering the whole transfer with its redirects, not each hop.
  curl.easy_setopt(h, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::chrono::milliseconds(kTimeout).count()));
  // Keeps libcurl from using signals for timeouts, which is unsuitable off the main thread of a
  // threaded process.
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  // Stops a response whose announced length is over the limit. onBody still has to count, since a
  // response may announce no length and a compressed one grows when libcurl decodes it.
  curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl.easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  // The progress callback is off by default; without this line neither cancel nor the destroy hook
  // could interrupt a transfer.
  curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

  if (method == "GET") {
    curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    // Naming HEAD through CURLOPT_CUSTOMREQUEST would leave libcurl waiting for a body that never
    // comes.
    curl.easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    // POST lets libcurl turn a 301, 302 or 303 into a GET as browsers do; any other method is
    // sent as named, and keeps its body only when it has one.
    if (method != "POST") curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST" || !body.empty()) {
      // The explicit size lets the body contain zero bytes; libcurl would otherwise measure it
      // with strlen.
      curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      // libcurl does not copy these bytes, so body must stay unchanged until easy_perform returns.
      // An empty vector's data() may be null, and a null pointer here would make libcurl ask a
      // read callback for the body.
      curl.easy_setopt(h, CURLOPT_POSTFIELDS,
                       body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    }
  }

  // Comes after all checks and setup, so a failure there leaves no current request behind. A
  // cancel that arrived meanwhile is in the early list and is found now.
  begin(requestId);
  // Runs end on every way out from here, including the throws below.
  struct Running {
    FetchModule& module;
    ~Running() { module.end(); }
  } running{*this};
  const CURLcode result = curl.easy_perform(h);
  // errorFor reads the status from the handle, so it has to run while easy is alive.
  if (result != CURLE_OK) throw fetchFailure(errorFor(curl, h, result, transfer), result);
  long status = 0;
  long redirects = 0;
  char* effectiveUrl = nullptr;
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl.easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
  curl.easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  // An informational status is never a final answer.
  if (status < 200 || status > 599)
    throw fetchFailure(FetchError::network, CURLE_WEIRD_SERVER_REPLY);
  // Statuses such as 404 or 500 are results, not errors. effectiveUrl points into the handle and
  // is copied into a string before easy is destroyed.
  return ScriptDictionary{{"status", static_cast<std::int64_t>(status)},
                          {"statusText", std::move(transfer.statusText)},
                          {"headers", std::move(transfer.headers)},
                          {"body", std::move(transfer.body)},
                          {"url", std::string(effectiveUrl ? effectiveUrl : urlText)},
                          {"redirected", redirects > 0}};
}

}  // namespace orvanta
