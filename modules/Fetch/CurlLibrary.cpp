#include "modules/Fetch/CurlLibrary.h"

#include "modules/shared/SharedLibrary/SharedLibrary.h"

namespace orvanta {

namespace {

CurlLibrary load() {
  const SharedLibrary library({"libcurl.so.4"});
  auto get = [&]<class F>(F*& slot, const char* name) { slot = library.function<F>(name); };
  CurlLibrary curl{};
  get(curl.easy_init, "curl_easy_init");
  get(curl.easy_cleanup, "curl_easy_cleanup");
  get(curl.easy_setopt, "curl_easy_setopt");
  get(curl.easy_perform, "curl_easy_perform");
  get(curl.easy_getinfo, "curl_easy_getinfo");
  get(curl.easy_strerror, "curl_easy_strerror");
  get(curl.free, "curl_free");
  get(curl.slist_append, "curl_slist_append");
  get(curl.slist_free_all, "curl_slist_free_all");
  get(curl.url, "curl_url");
  get(curl.url_cleanup, "curl_url_cleanup");
  get(curl.url_get, "curl_url_get");
  get(curl.url_set, "curl_url_set");
  decltype(&curl_global_init) globalInit = nullptr;
  get(globalInit, "curl_global_init");
  // Once, before any request runs: libcurl's global set-up is not for concurrent callers, and
  // the static that holds the result is made by one thread only.
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    throw SharedLibrary::Unavailable("libcurl.so.4 cannot be set up");
  return curl;
}

}  // namespace

const CurlLibrary& CurlLibrary::shared() {
  static const CurlLibrary curl = load();
  return curl;
}

}  // namespace orvanta
