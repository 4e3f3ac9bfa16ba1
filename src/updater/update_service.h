#pragma once

// The updater service: finds the release the update manifest offers for this
// platform, and downloads, verifies and installs its package.
//
// The manifest (the same document the page reads):
//   {"version": "1.2.0", "notes": "...", "pub_date": "2026-05-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://.../tesmora-1.2.0.tar.gz",
//                                   "signature": "<the .minisig file, Base64>"}}}

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "updater/package_download.h"
#include "util/result.h"

namespace tesmora::updater {

inline constexpr std::string_view kPlatform = "linux-x86_64";
// The maker's manifest and signing key (updater_source.h says what may
// replace them).
inline constexpr std::string_view kDefaultEndpoint = "https://www.tesmora.com/downloads/latest.json";
inline constexpr std::string_view kDefaultPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgM0JFMUZDMTkxODA5RTA4MQpSV1NCNEFrWUdmemhPM2luODhPM2VsYkZ3TUNy"
    "Z1FXOWVkQ3prRGNDVlpSOUJQNCt3bkVVRldNMAo=";

struct UpdaterConfig {
  std::string endpoint;
  std::string public_key;
  std::string current_version;
};

struct UpdateOffer {
  std::string version;
  std::optional<std::string> date;  // the manifest's pub_date, as written
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
};

// The offer of a parsed manifest for this platform. Errors: "The update
// manifest is not valid: <why>", "The update manifest has no package for
// linux-x86_64".
Result<UpdateOffer> read_offer(const nlohmann::json& manifest);

// The offered release when it is newer than the running one, or any other
// version with allow_downgrades; none when it is the running version.
Result<std::optional<UpdateOffer>> check_for_update(const UpdaterConfig& config, bool allow_downgrades);

// Downloads the offer's package into a private temporary folder, checks its
// signature with the configured key and only then installs it over the
// installation of the program at `executable`. Checks the installation
// first: a program that does not run from one installs nothing.
Status download_and_install(const UpdaterConfig& config, const UpdateOffer& offer,
                            const std::filesystem::path& executable,
                            const std::function<void(const DownloadEvent&)>& on_event);

}  // namespace tesmora::updater
