#pragma once

// The updater's transfers: the release manifest and the package, over TLS
// (plain http only to this machine's loopback address, for local servers).
// Redirects are followed to https addresses only. The system's certificate
// store is used, or the file named by SSL_CERT_FILE.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace tesmora::updater {

inline constexpr std::uint64_t kManifestMaxBytes = 1024 * 1024;
inline constexpr std::uint64_t kPackageMaxBytes = 1024ull * 1024 * 1024;

// "The update address must use https: <url>" for any other address.
Status check_update_url(std::string_view url);

struct DownloadEvent {
  enum class Kind { Started, Progress, Finished } kind = Kind::Started;
  std::optional<std::uint64_t> content_length;  // Started, when the server gave it
  std::uint64_t chunk_length = 0;               // Progress
};

// The body of a GET, at most max_bytes. Errors: "Could not reach the update
// server: <why>", "The update server answered <status> <reason>", "The
// download is larger than <n> MiB", "The download of the update ended early:
// <got> of <total> bytes".
Result<std::string> fetch_text(std::string_view url, std::uint64_t max_bytes);

// The limits of a package's download: the least average speed once its
// grace has passed, 8 KiB/s (64 kbit/s), which passes any link a person
// downloads programs over, and the longest it may take in all, 30 minutes,
// in which a package of the cap (1 GiB) comes at 600 KiB/s and one of a
// hundred megabytes at 60 KiB/s: a server that keeps just above the floor
// cannot hold an update for a day.
struct RateFloor {
  std::uint64_t bytes_per_second = 8 * 1024;
  std::chrono::milliseconds grace{60'000};
  std::chrono::milliseconds total{30 * 60'000};
};

// The body of a GET written into `file` (created, or truncated), reporting
// Started, then Progress for every piece written, then Finished. Besides
// fetch_text's errors: "The download of the update was slower than <n>
// KiB/s, so it was given up; try again later." and "The download of the
// update took longer than <n> minutes, so it was given up; try again later."
Status fetch_to_file(std::string_view url, const std::filesystem::path& file, std::uint64_t max_bytes,
                     const std::function<void(const DownloadEvent&)>& on_event, RateFloor floor = {});

}  // namespace tesmora::updater
