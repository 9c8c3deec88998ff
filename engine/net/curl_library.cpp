/*
 * Binds libcurl at run time: it opens the shared library, looks up by name the functions the
 * engine calls and keeps them in one table for the process. Curl() fills that table on its first
 * call and returns the same pointer, or null, afterwards. ParseCurlUrl reports a null table
 * through `why`; CurlUrlFree and CurlUrlPart use the table unchecked, relying on their handle
 * having come from a successful load.
 */
#include "engine/net/curl_library.h"

#include <dlfcn.h>

#include "engine/core/log.h"

namespace engine {
namespace {

// `Function` is deduced from the table's field, so the cast gives the signature that curl's own
// header declares.
template <typename Function>
bool Find(void* library, const char* name, Function& out, std::string& why) {
  out = reinterpret_cast<Function>(::dlsym(library, name));
  if (!out) why = std::string("no ") + name + " in libcurl";
  return out != nullptr;
}

}  // namespace

std::optional<CurlLibrary> LoadCurlLibrary(const char* file, std::string& why) {
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps
  // libcurl's symbols out of the lookups of libraries loaded afterwards.
  void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // dlerror clears its message once read, so it is called once and kept.
    const char* error = ::dlerror();
    why = error ? error : std::string("cannot load ") + file;
    return std::nullopt;
  }
  CurlLibrary c{};
  // The chain stops at the first missing function, so `why` names that one.
  const bool found = Find(library, "curl_global_init", c.global_init, why) &&
                     Find(library, "curl_easy_init", c.easy_init, why) &&
                     Find(library, "curl_easy_cleanup", c.easy_cleanup, why) &&
                     Find(library, "curl_easy_setopt", c.easy_setopt, why) &&
                     Find(library, "curl_easy_getinfo", c.easy_getinfo, why) &&
                     Find(library, "curl_easy_perform", c.easy_perform, why) &&
                     Find(library, "curl_easy_strerror", c.easy_strerror, why) &&
                     Find(library, "curl_multi_init", c.multi_init, why) &&
                     Find(library, "curl_multi_add_handle", c.multi_add_handle, why) &&
                     Find(library, "curl_multi_remove_handle", c.multi_remove_handle, why) &&
                     Find(library, "curl_multi_perform", c.multi_perform, why) &&
                     Find(library, "curl_multi_poll", c.multi_poll, why) &&
                     Find(library, "curl_multi_info_read", c.multi_info_read, why) &&
                     Find(library, "curl_slist_append", c.slist_append, why) &&
                     Find(library, "curl_slist_free_all", c.slist_free_all, why) &&
                     Find(library, "curl_url", c.url, why) &&
                     Find(library, "curl_url_cleanup", c.url_cleanup, why) &&
                     Find(library, "curl_url_set", c.url_set, why) &&
                     Find(library, "curl_url_get", c.url_get, why) &&
                     Find(library, "curl_url_strerror", c.url_strerror, why) &&
                     Find(library, "curl_free", c.free, why);
  if (found) {
    // Loaded for the rest of the process: handles may outlive any one user.
    if (c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) return c;
    why = "libcurl did not start";
  }
  ::dlclose(library);
  return std::nullopt;
}

const CurlLibrary* Curl() {
  // Initialised once even when threads race here; a failure is kept too, so loading is not
  // retried.
  static const std::optional<CurlLibrary> loaded = [] {
    std::string why;
    std::optional<CurlLibrary> library = LoadCurlLibrary("libcurl.so.4", why);
    if (!library) Log::Error(std::string(kNoCurl) + ": " + why);
    return library;
  }();
  return loaded ? &*loaded : nullptr;
}

// A handle exists only once the library is loaded.
void CurlUrlFree::operator()(CURLU* url) const { Curl()->url_cleanup(url); }

CurlUrl ParseCurlUrl(const std::string& text, unsigned flags, std::string& why) {
  const CurlLibrary* curl = Curl();
  if (!curl) {
    why = kNoCurl;
    return nullptr;
  }
  CurlUrl url(curl->url());
  if (!url) {
    why = "out of memory";
    return nullptr;
  }
  // CURLUE_OK is zero, so only a failure enters; `url` frees the handle on return.
  if (CURLUcode rc = curl->url_set(url.get(), CURLUPART_URL, text.c_str(), flags)) {
    why = std::string("Invalid URL: ") + curl->url_strerror(rc);
    return nullptr;
  }
  return url;
}

std::string CurlUrlPart(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  std::string value;
  if (Curl()->url_get(url, part, &text, flags) == CURLUE_OK && text) value = text;
  // libcurl allocated the text, so its own free releases it, after the copy; null is accepted.
  Curl()->free(text);
  return value;
}

}  // namespace engine
