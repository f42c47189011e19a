#pragma once
// The libcurl functions requests use, from libcurl loaded by the first request rather than at
// launch: its dependencies are the largest part of what a launch would otherwise load.

#include <curl/curl.h>

#include "LazyLibrary/LazyLibrary.h"

namespace orvanta {

struct CurlLibrary {
  // Loaded and globally set up by the first call, then kept. Throws LibraryUnavailable.
  static const CurlLibrary& shared();

  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_free) free;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_url_get) url_get;
  decltype(&curl_url_set) url_set;
};

}  // namespace orvanta
