/*
 * Fills a table of function pointers by symbol name, so that requests call libcurl through the
 * table.
 */
#include "modules/Fetch/CurlLibrary.h"

namespace orvanta {

const CurlLibrary& CurlLibrary::shared() {
  // Never deleted, so the table outlasts other static objects at exit.
  static auto* library =
      new LazyLibrary<CurlLibrary>("libcurl.so.4", [](LibraryLoader& load, CurlLibrary& curl) {
        load(curl.easy_init, "curl_easy_init");
        load(curl.easy_cleanup, "curl_easy_cleanup");
        load(curl.easy_setopt, "curl_easy_setopt");
        load(curl.easy_perform, "curl_easy_perform");
        load(curl.easy_getinfo, "curl_easy_getinfo");
        load(curl.easy_strerror, "curl_easy_strerror");
        load(curl.free, "curl_free");
        load(curl.slist_append, "curl_slist_append");
        load(curl.slist_free_all, "curl_slist_free_all");
        load(curl.url, "curl_url");
        load(curl.url_cleanup, "curl_url_cleanup");
        load(curl.url_get, "curl_url_get");
        load(curl.url_set, "curl_url_set");
        // Needed only during loading, hence a local and not a field. decltype takes just the type,
        // so curl_global_init is not linked against here.
        decltype(&curl_global_init) globalInit = nullptr;
        load(globalInit, "curl_global_init");
        // Once, before any request runs: libcurl's global set-up is not for concurrent callers.
        if (load.failure().empty() && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
          load.fail("libcurl.so.4 cannot be set up");
      });
  return library->get();
}

}  // namespace orvanta
