/*
 * Answers whether the machine is online from a remembered result or, when that is too old, from up
 * to two HTTP probes in turn. The mutex covers just the memo, not the probes, so callers that find
 * it expired at the same moment each probe, and the last to finish stores its answer.
 */
#include "collaboration/connectivity.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include <curl/curl.h>

#include "db/settings.h"
#include "util/curl.h"

namespace tesmora::collaboration {
namespace {

constexpr long kLimitMs = 2000;
constexpr auto kMemoLife = std::chrono::seconds(15);

struct Memo {
  bool online = false;
  std::chrono::steady_clock::time_point stored;
};

std::mutex memo_mutex;
std::optional<Memo> memo;

// Returning the full size tells libcurl the data was taken; a smaller count would abort the
// transfer and fail the probe.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// The status of a GET, or none when it failed (limits included).
std::optional<long> probe(const std::string& url) {
  init_curl_once();
  CurlPtr<CURL> handle(curl_easy_init());
  if (!handle) return std::nullopt;
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  set_up_get(h, {.schemes = "http,https", .timeout_ms = kLimitMs, .connect_timeout_ms = kLimitMs, .on_body = &discard});
  if (curl_easy_perform(h) != CURLE_OK) return std::nullopt;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::string endpoint(const db::Pool& pool, std::string_view key, std::string_view fallback) {
  auto stored = db::read_setting(pool, key);
  // A failed read, a missing key and an empty value all fall back to the default address.
  if (stored.ok() && stored.value() && !stored.value()->empty()) return *stored.value();
  return std::string(fallback);
}

}  // namespace

bool check_connectivity(const db::Pool& local_pool) {
  {
    std::lock_guard hold(memo_mutex);
    if (memo && std::chrono::steady_clock::now() - memo->stored < kMemoLife) return memo->online;
  }
  bool online = false;
  if (auto status = probe(endpoint(local_pool, kConnectivityCheckKey, kDefaultConnectivityCheck));
      status && *status >= 200 && *status <= 299) {
    online = true;
  } else {
    online = probe(endpoint(local_pool, kConnectivityTraceKey, kDefaultConnectivityTrace)).has_value();
  }
  std::lock_guard hold(memo_mutex);
  // A negative result is remembered as well, so a return of the network can go unnoticed for up to
  // 15 seconds.
  memo = Memo{online, std::chrono::steady_clock::now()};
  return online;
}

void forget_connectivity() {
  std::lock_guard hold(memo_mutex);
  memo.reset();
}

}  // namespace tesmora::collaboration
