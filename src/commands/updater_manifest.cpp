/*
 * Fetches a JSON document over HTTP with libcurl and returns the parsed value or an error text.
 * fetch_manifest checks the address, sets up a new handle, runs the transfer and then judges the
 * outcome. During the transfer curl hands each chunk to on_body, which fills the shared Transfer
 * and notes there why it stopped early. Those notes are read once the transfer has ended, to
 * choose the error.
 */
#include "commands/updater_manifest.h"

#include <memory>
#include <string>

#include <curl/curl.h>
#include <fmt/format.h>

#include "util/curl.h"
#include "util/http_reason.h"
#include "util/json_depth.h"
#include "util/text.h"

namespace tesmora::commands {
namespace {

constexpr long kTimeoutMs = 10'000;
// As many redirects as common HTTP clients follow.
constexpr long kMaxRedirects = 10;
constexpr const char* kAllowedSchemes = "http,https";

bool success(long status) { return status >= 200 && status <= 299; }

std::string status_error(long status) {
  auto phrase = http_reason_phrase(status);
  return fmt::format("Failed to fetch manifest: {} {}", status, phrase ? *phrase : "<unknown status code>");
}

struct Transfer {
  CURL* handle = nullptr;
  std::string body;
  // on_body can only tell curl to stop, which curl reports as a plain write error; these two flags
  // keep the actual reason for fetch_manifest.
  bool refused_status = false;
  bool too_large = false;
};

// Refuses the body of an unsuccessful status before reading it, and a body
// that grows past the cap.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  long status = 0;
  // Asked anew for each chunk: the code is that of the latest response, so after redirects the
  // final answer is judged.
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  if (!success(status)) {
    t.refused_status = true;
    // Returning fewer bytes than were offered makes curl abort the transfer.
    return 0;
  }
  const size_t n = size * count;
  // Tested before appending, so the body stays within the cap: with 1,048,000 bytes held, a chunk
  // of 576 still fits and one of 577 is refused.
  if (t.body.size() + n > kManifestMaxBytes) {
    t.too_large = true;
    return 0;
  }
  t.body.append(data, n);
  return n;
}

// Absolute http(s) address with a host, checked before any connection.
Result<CurlPtr<CURLU>> parse_url(std::string_view text) {
  // "http:///x": the parser would take the path's first part for the host.
  if (auto authority = text.find("://"); authority != std::string_view::npos) {
    const std::string_view rest = text.substr(authority + 3);
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#')
      return err("builder error: URL has no host");
  }
  CurlPtr<CURLU> url(curl_url());
  if (!url) return err("builder error: out of memory");
  // With flags 0 an address without a scheme is an error rather than being given a guessed one.
  // The string copy supplies the terminating null that a string_view does not promise.
  if (CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0); rc != CURLUE_OK) {
    return err(fmt::format("builder error: {}", curl_url_strerror(rc)));
  }
  const std::string scheme = to_lower_ascii(curl_url_part(url.get(), CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") {
    return err(fmt::format("builder error: URL scheme is not allowed: {}", scheme));
  }
  if (curl_url_part(url.get(), CURLUPART_HOST).empty()) return err("builder error: URL has no host");
  return url;
}

}  // namespace

Result<nlohmann::ordered_json> fetch_manifest(std::string_view url_text) {
  init_curl_once();
  auto url = TRY(parse_url(url_text));
  CurlPtr<CURL> handle(curl_easy_init());
  if (!handle) return err("builder error: the HTTP client could not be created");
  CurlPtr<curl_slist> headers(curl_slist_append(nullptr, "Cache-Control: no-store"));

  Transfer transfer;
  transfer.handle = handle.get();
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_CURLU, url.get());
  set_up_get(h, {.schemes = kAllowedSchemes,
                 .redirect_schemes = kAllowedSchemes,
                 .max_redirects = kMaxRedirects,
                 .timeout_ms = kTimeoutMs,
                 .on_body = &on_body,
                 .body = &transfer,
                 .error_text = error_text});
  // curl keeps the pointer without copying the list, so headers must live until the transfer has
  // ended.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // The flags come before the general rc test, since a stop by on_body also sets rc. The second
  // condition catches a bad status with an empty body, such as a bare 404, where on_body never
  // ran.
  if (transfer.refused_status || (rc == CURLE_OK && !success(status))) return err(status_error(status));
  if (transfer.too_large) return err("Failed to fetch manifest: the response is larger than 1 MiB");
  if (rc == CURLE_TOO_MANY_REDIRECTS) {
    return err(fmt::format("error following redirect: more than {} redirects", kMaxRedirects));
  }
  if (rc != CURLE_OK) {
    // error_text starts zeroed, so an empty first character means curl wrote no detail and its
    // general text for rc is used.
    return err(fmt::format("error sending request: {}", error_text[0] ? error_text : curl_easy_strerror(rc)));
  }
  if (!json_depth_within(transfer.body)) return err(fmt::format("error decoding response body: {}", kJsonTooDeep));
  try {
    // The parser throws on malformed text, an empty body included; the catch turns that into an
    // error result.
    return nlohmann::ordered_json::parse(transfer.body);
  } catch (const nlohmann::json::exception& e) {
    return err(fmt::format("error decoding response body: {}", e.what()));
  }
}

Result<core::Json> fetch_updater_manifest(core::Call& call) {
  auto url = TRY(call.string("url"));
  return fetch_manifest(url);
}

}  // namespace tesmora::commands
