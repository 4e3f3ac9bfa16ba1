#pragma once

// What every libcurl client of the program shares: the one-time global
// set-up, owning pointers for its handles, the parts of a parsed address,
// and the certificates trusted (the system's store, or the file that
// SSL_CERT_FILE names, as OpenSSL's own clients read it).

#include <curl/curl.h>

#include <memory>
#include <string>

namespace tesmora {

// Before the first handle; safe from any thread.
void init_curl_once();

struct CurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// The part as text, "" when the address has none.
std::string curl_url_part(CURLU* url, CURLUPart part);

void trust_configured_certificates(CURL* handle);

}  // namespace tesmora
