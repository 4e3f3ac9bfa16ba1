#pragma once

// The certificates an HTTP client trusts: the system's store, or the file
// that SSL_CERT_FILE names, as OpenSSL's own clients read it.

#include <curl/curl.h>

#include <cstdlib>

namespace tesmora {

inline void trust_configured_certificates(CURL* handle) {
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) curl_easy_setopt(handle, CURLOPT_CAINFO, file);
}

}  // namespace tesmora
