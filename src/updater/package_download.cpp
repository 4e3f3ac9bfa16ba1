/*
 * Runs a single libcurl GET per call, into a string for the manifest or into an open file for the
 * package. The fetch functions fill a Transfer and hand it to perform(), which checks the address,
 * sets the options and blocks until curl is done. Meanwhile curl calls on_body and on_progress
 * with that same Transfer: they store bytes, emit events, and stop a transfer by setting a flag
 * and returning a refusal. perform() then turns the flags, the curl code and the HTTP status into
 * one error text.
 */
#include "updater/package_download.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <netinet/in.h>

#include <cstdio>
#include <memory>

#include "util/curl.h"
#include "util/http_reason.h"
#include "util/text.h"

namespace tesmora::updater {
namespace {

constexpr long kConnectTimeoutMs = 15'000;
// A transfer that moves less than 1 KiB/s for a minute is given up.
constexpr long kLowSpeedBytes = 1024;
constexpr long kLowSpeedSeconds = 60;
// A manifest is a few kilobytes: it comes within this time over any link a
// person uses, or the check gives up rather than run on for its whole cap.
constexpr long kManifestTotalMs = 20'000;
constexpr long kMaxRedirects = 10;
// Progress is reported in pieces of at least this much, so a large package
// does not flood the page with events.
constexpr std::uint64_t kProgressPiece = 256 * 1024;

// This machine by its address, not by how the name begins: "localhost", an
// IPv4 address in 127.0.0.0/8 or the IPv6 loopback (a name such as
// "127.example.invalid" could point anywhere).
bool is_loopback_host(std::string host) {
  host = to_lower_ascii(host);
  // A URL carries an IPv6 host in brackets, "[::1]", and inet_pton does not read those.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Whether the address is plain http to this machine.
Result<bool> plain_loopback(std::string_view text) {
  // Gives true for http to this machine, false for https to any host, and the error for the rest.
  // perform() picks the scheme it allows from the answer, so the two good cases must stay apart.
  CurlPtr<CURLU> url(curl_url());
  auto refused = [&] { return err(fmt::format("The update address must use https: {}", text)); };
  if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) return refused();
  const std::string scheme = to_lower_ascii(curl_url_part(url.get(), CURLUPART_SCHEME));
  const std::string host = curl_url_part(url.get(), CURLUPART_HOST);
  if (host.empty()) return refused();
  if (scheme == "https") return false;
  if (scheme == "http" && is_loopback_host(host)) return true;
  return refused();
}

// The state of one request, shared by perform() and the curl callbacks through a plain pointer, so
// it must outlive the transfer. Either text or file has to be set: on_body writes to file whenever
// text is null.
struct Transfer {
  CURL* handle = nullptr;
  std::uint64_t max_bytes = 0;
  long total_ms = 0;       // 0: no limit but the low speed one
  bool package = false;    // the package (not the manifest)
  RateFloor floor{0, {}};  // none unless given
  bool too_slow = false;
  // Bytes already stored; a piece that is refused or fails to be written is not counted.
  std::uint64_t received = 0;
  // The part of received that no Progress event has told yet.
  std::uint64_t unreported = 0;
  bool started = false;
  bool bad_status = false;
  bool too_large = false;
  bool write_failed = false;
  std::string* text = nullptr;
  std::FILE* file = nullptr;
  const std::function<void(const DownloadEvent&)>* on_event = nullptr;

  void emit(const DownloadEvent& event) const {
    if (on_event && *on_event) (*on_event)(event);
  }
  // Runs before the first stored piece, and again from perform() after a success so that an empty
  // body still gets its Started event; the flag keeps it to one. curl gives -1 for an unknown
  // length, which leaves content_length empty.
  void start() {
    if (started) return;
    started = true;
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    DownloadEvent event{DownloadEvent::Kind::Started};
    if (length >= 0) event.content_length = static_cast<std::uint64_t>(length);
    emit(event);
  }
  void flush_progress() {
    if (unreported == 0) return;
    emit({DownloadEvent::Kind::Progress, std::nullopt, unreported});
    unreported = 0;
  }
};

bool success(long status) { return status >= 200 && status <= 299; }

// curl takes any return other than the piece's size as a failure and ends the transfer with a
// general write error. The flag set before each return of 0 is what tells perform() the real
// reason.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  long status = 0;
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  // Tested before anything is stored, so the page a server sends with a 404 never lands in the
  // text or the file.
  if (!success(status)) {
    t.bad_status = true;
    return 0;
  }
  const size_t n = size * count;
  curl_off_t length = -1;
  curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // The announced length refuses an oversized body at its first piece; the running count stops one
  // that announces nothing or sends more than it said. With a cap of 1,048,576, 1,040,000 bytes
  // received and a piece of 16,384, the sum is 1,056,384 and the piece is refused. A body of
  // exactly the cap passes.
  if (t.received + n > t.max_bytes || (length > 0 && static_cast<std::uint64_t>(length) > t.max_bytes)) {
    t.too_large = true;
    return 0;
  }
  t.start();
  if (t.text) {
    t.text->append(data, n);
  } else if (std::fwrite(data, 1, n, t.file) != n) {
    t.write_failed = true;
    return 0;
  }
  t.received += n;
  t.unreported += n;
  // With pieces of 16 KiB this reports every sixteenth one; perform() reports what is left at the
  // end.
  if (t.unreported >= kProgressPiece) t.flush_progress();
  return n;
}

// Gives up a transfer whose average since its start fell below the floor
// once the floor's grace has passed.
int on_progress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  // A floor of 0 turns the check off, as for the manifest, whose Transfer keeps the default.
  if (t.floor.bytes_per_second == 0) return 0;
  curl_off_t elapsed_us = 0;
  curl_easy_getinfo(t.handle, CURLINFO_TOTAL_TIME_T, &elapsed_us);
  const auto elapsed_ms = static_cast<std::uint64_t>(elapsed_us / 1000);
  if (elapsed_ms < static_cast<std::uint64_t>(t.floor.grace.count())) return 0;
  // Compares bytes per second without dividing, both sides being scaled by 1000. At a floor of
  // 8192 and 90,000 ms elapsed, the transfer goes on with 737,280 bytes or more. Returning 1 makes
  // curl abort.
  if (static_cast<std::uint64_t>(now) * 1000 >= t.floor.bytes_per_second * elapsed_ms) return 0;
  t.too_slow = true;
  return 1;
}

Status perform(std::string_view url, Transfer& transfer) {
  init_curl_once();
  const bool loopback = TRY(plain_loopback(url));
  CurlPtr<CURL> handle(curl_easy_init());
  if (!handle) return err("Could not reach the update server: the HTTP client could not be created");
  CURL* h = handle.get();
  transfer.handle = h;
  char error_text[CURL_ERROR_SIZE] = {};
  const std::string address(url);
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  // Plain http is allowed for the first request alone, and just when the address is loopback. A
  // local server may thus redirect to https, but no redirect may lead to http.
  set_up_get(h, {.schemes = loopback ? "http" : "https",
                 .redirect_schemes = "https",
                 .max_redirects = kMaxRedirects,
                 .timeout_ms = transfer.total_ms,
                 .connect_timeout_ms = kConnectTimeoutMs,
                 .on_body = &on_body,
                 .body = &transfer,
                 .error_text = error_text});
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // The flags come before the curl code, which after a stop by a callback says no more than that
  // writing failed or the transfer was aborted. The status is tested as well because an error
  // answer without a body never reaches on_body.
  if (transfer.bad_status || (rc == CURLE_OK && !success(status))) {
    auto phrase = http_reason_phrase(status);
    return err(fmt::format("The update server answered {} {}", status, phrase ? *phrase : "<unknown status code>"));
  }
  if (transfer.too_large) return err(fmt::format("The download is larger than {} MiB", transfer.max_bytes >> 20));
  if (transfer.write_failed) return err("The update package could not be written to the temporary folder");
  if (transfer.too_slow) {
    return err(fmt::format("The download of the update was slower than {} KiB/s, so it was given up; try again later.",
                           transfer.floor.bytes_per_second / 1024));
  }
  // The connection closed before the announced length had come.
  if (rc == CURLE_PARTIAL_FILE) {
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return err(fmt::format("The download of the update ended early: {} of {} bytes", transfer.received,
                           length >= 0 ? std::to_string(length) : std::string("?")));
  }
  if (rc == CURLE_OPERATION_TIMEDOUT && transfer.total_ms > 0 && transfer.package) {
    const long secs = transfer.total_ms / 1000;
    // Whole minutes are told as minutes: 1,800,000 ms gives "30 minutes", while 90,000 ms gives
    // "90 s".
    const std::string took = secs % 60 == 0 ? fmt::format("{} minutes", secs / 60) : fmt::format("{} s", secs);
    return err(
        fmt::format("The download of the update took longer than {}, so it was given up; try again later.", took));
  }
  if (rc == CURLE_OPERATION_TIMEDOUT && transfer.total_ms > 0) {
    return err(fmt::format("The update manifest did not arrive within {} s.", transfer.total_ms / 1000));
  }
  // curl's detailed text is preferred; it can be empty, and then the general text for the code is
  // used.
  if (rc != CURLE_OK) {
    return err(
        fmt::format("Could not reach the update server: {}", error_text[0] ? error_text : curl_easy_strerror(rc)));
  }
  // Reached on success alone, so a failed transfer may leave its last bytes unreported.
  transfer.start();
  transfer.flush_progress();
  return {};
}

}  // namespace

Status check_update_url(std::string_view url) {
  TRY(plain_loopback(url));
  return {};
}

// No on_event is set, so emit() does nothing here. On an error the part of the body already
// received is dropped.
Result<std::string> fetch_text(std::string_view url, std::uint64_t max_bytes) {
  std::string body;
  Transfer transfer;
  transfer.max_bytes = max_bytes;
  transfer.total_ms = kManifestTotalMs;
  transfer.text = &body;
  TRY(perform(url, transfer));
  return body;
}

Status fetch_to_file(std::string_view url, const std::filesystem::path& file, std::uint64_t max_bytes,
                     const std::function<void(const DownloadEvent&)>& on_event, RateFloor floor) {
  // Truncates the file before the address is checked or the server asked, so a failed call leaves
  // an empty or partial file behind.
  std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
  if (!out) return err("The update package could not be written to the temporary folder");
  Transfer transfer;
  transfer.max_bytes = max_bytes;
  transfer.file = out.get();
  transfer.on_event = &on_event;
  transfer.floor = floor;
  transfer.total_ms = static_cast<long>(floor.total.count());
  transfer.package = true;
  TRY(perform(url, transfer));
  // fwrite may leave bytes in the stream's buffer, so a full disk can show up first here. The
  // close in the deleter drops its result, and Finished must not be sent before this has
  // succeeded.
  if (std::fflush(out.get()) != 0) return err("The update package could not be written to the temporary folder");
  transfer.emit({DownloadEvent::Kind::Finished});
  return {};
}

}  // namespace tesmora::updater
