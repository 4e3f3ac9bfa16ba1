#pragma once

// One HTTP GET of the update manifest the page names, parsed as JSON.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/call.h"
#include "util/result.h"

namespace tesmora::commands {

inline constexpr std::size_t kManifestMaxBytes = 1024 * 1024;

// A fresh client per call: 10 s for the whole exchange, "Cache-Control:
// no-store", redirects followed. Only http and https addresses are fetched,
// for redirects too, so no other scheme can hand a local file to the page;
// a body over 1 MiB is refused. A status outside 200..299 fails with
// "Failed to fetch manifest: <code> <reason>" without reading the body.
Result<nlohmann::ordered_json> fetch_manifest(std::string_view url);

// url: the JSON body the server sends for it.
Result<core::Json> fetch_updater_manifest(core::Call& call);

}  // namespace tesmora::commands
