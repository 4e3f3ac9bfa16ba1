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

// What a GET asks of the client. Every client of the program sets its
// handle up through set_up_get, so the schemes, the signals and the trusted
// certificates are the same everywhere.
struct GetSetup {
  const char* schemes = "https";           // allowed for the address
  const char* redirect_schemes = nullptr;  // redirects followed only to these; none: not followed
  long max_redirects = 0;
  long timeout_ms = 0;          // the whole exchange; 0: no limit
  long connect_timeout_ms = 0;  // 0: libcurl's own
  curl_write_callback on_body = nullptr;
  void* body = nullptr;
  char* error_text = nullptr;  // CURL_ERROR_SIZE bytes, or none
};
void set_up_get(CURL* handle, const GetSetup& setup);

}  // namespace tesmora
