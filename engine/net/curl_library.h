#pragma once

// libcurl, loaded when the first address is read or the first transfer starts rather than with
// the program: it and the libraries it brings are a large share of a process's start, and the
// first frames of a start send nothing.

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace engine {

struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_strerror) url_strerror;
  decltype(&::curl_free) free;
};

// The library as loaded from `file`, set up for use; nothing, with `why`, when it cannot be
// loaded or lacks a function.
std::optional<CurlLibrary> LoadCurlLibrary(const char* file, std::string& why);

// The program's libcurl, loaded on first use; null when it cannot be, which is logged once.
const CurlLibrary* Curl();

// What a caller says when Curl() is null.
constexpr const char* kNoCurl = "libcurl could not be loaded";

// A URL handle of libcurl's, freed by the loaded library.
struct CurlUrlFree {
  void operator()(CURLU* url) const;
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

// `text` read as a URL with libcurl's `flags`; null, with `why`, when it is not one or libcurl
// cannot be loaded.
CurlUrl ParseCurlUrl(const std::string& text, unsigned flags, std::string& why);

// One part of a URL as libcurl gives it with `flags`; empty when it has none.
std::string CurlUrlPart(CURLU* url, CURLUPart part, unsigned flags = 0);

}  // namespace engine
