/*
 * Prepares libcurl for use: it initialises the library once, copies parts out of parsed addresses,
 * and applies the options of a GET to a handle.
 */
#include "util/curl.h"

#include <cstdlib>
#include <mutex>

namespace tesmora {

// Callers that arrive during the first call wait until it has finished.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl allocates the text, so it is copied and released with curl_free. A failed lookup also
// gives "".
std::string curl_url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

void trust_configured_certificates(CURL* handle) {
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) curl_easy_setopt(handle, CURLOPT_CAINFO, file);
}

// Only sets options and resets none, so a reused handle keeps earlier values. The body and error
// buffers are stored as pointers and must outlive the transfer.
void set_up_get(CURL* handle, const GetSetup& setup) {
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, setup.schemes);
  if (setup.redirect_schemes) {
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, setup.redirect_schemes);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, setup.max_redirects);
  }
  if (setup.timeout_ms > 0) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, setup.timeout_ms);
  if (setup.connect_timeout_ms > 0) curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, setup.connect_timeout_ms);
  // Worker threads: no signals for the name lookup's time limit.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (setup.on_body) {
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, setup.on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, setup.body);
  }
  if (setup.error_text) curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, setup.error_text);
  trust_configured_certificates(handle);
}

}  // namespace tesmora
