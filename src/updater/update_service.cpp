/*
 * Turns the manifest into an offer and an accepted offer into an installed release.
 * check_for_update() fetches and parses the manifest, has read_offer() pick this platform's entry,
 * and compares versions. download_and_install() takes such an offer later, in a fixed order: cheap
 * refusals, download, signature, install. The two share no state, so the offer carries all that
 * the second needs from the manifest.
 */
#include "updater/update_service.h"

#include <fmt/format.h>

#include "updater/installation.h"
#include "updater/minisign.h"
#include "updater/package_install.h"
#include "updater/version.h"
#include "util/json_depth.h"
#include "util/temp_folder.h"
#include "util/text.h"

namespace tesmora::updater {
namespace {

Error invalid(std::string_view why) { return err(fmt::format("The update manifest is not valid: {}", why)); }

// A value of another type counts as absent: "version": 2 is reported as no version, and a numeric
// "notes" is left out.
std::optional<std::string> optional_text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

Result<UpdateOffer> read_offer(const nlohmann::json& manifest) {
  if (!manifest.is_object()) return invalid("it is not a JSON object");
  auto version = optional_text(manifest, "version");
  if (!version) return invalid("it has no version");
  UpdateOffer offer;
  offer.version = TRY(parse_version(*version)).text;
  offer.date = optional_text(manifest, "pub_date");
  offer.notes = optional_text(manifest, "notes");
  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return invalid("it has no platforms");
  auto entry = platforms->find(std::string(kPlatform));
  if (entry == platforms->end()) return err(fmt::format("The update manifest has no package for {}", kPlatform));
  if (!entry->is_object()) return invalid(fmt::format("the entry {} is not an object", kPlatform));
  auto url = optional_text(*entry, "url");
  if (!url) return invalid(fmt::format("the entry {} has no url", kPlatform));
  // Refuses a bad address while checking for updates, before the user is offered a release that
  // could not be fetched.
  TRY(check_update_url(*url));
  offer.url = *url;
  // A missing signature does not spoil the offer; it becomes empty text, which
  // download_and_install() refuses.
  offer.signature = optional_text(*entry, "signature").value_or("");
  return offer;
}

Result<std::optional<UpdateOffer>> check_for_update(const UpdaterConfig& config, bool allow_downgrades) {
  auto body = TRY(fetch_text(config.endpoint, kManifestMaxBytes));
  // Measured on the raw text, so a deeply nested body is turned away before a tree is built from
  // it.
  if (!json_depth_within(body)) return invalid(kJsonTooDeep);
  nlohmann::json manifest;
  try {
    manifest = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    return invalid(e.what());
  }
  auto offer = TRY(read_offer(manifest));
  const auto offered = TRY(parse_version(offer.version));
  const auto running = TRY(parse_version(config.current_version));
  const auto order = compare_versions(offered, running);
  // With 1.2.0 running, an offer of 1.3.0 is returned, 1.2.0 gives none, and 1.1.0 is returned
  // only with allow_downgrades. Having no update is a success with an empty value, not an error.
  if (order == 0 || (order < 0 && !allow_downgrades)) return std::optional<UpdateOffer>();
  return std::optional<UpdateOffer>(std::move(offer));
}

Status download_and_install(const UpdaterConfig& config, const UpdateOffer& offer,
                            const std::filesystem::path& executable,
                            const std::function<void(const DownloadEvent&)>& on_event) {
  const auto installation = TRY(find_installation(executable));
  // Refused before a download that could never be installed.
  if (trim_unicode_whitespace(offer.signature).empty()) return err("The update signature is missing.");
  // An unreadable key would fail the verification anyway; testing it here spares the download.
  TRY(check_public_key(config.public_key));
  // Has to live until install_package() returns, because the package is read from this folder.
  auto temp = TempFolder::create("tesmora-update-");
  if (!temp) return err(fmt::format("The update could not be downloaded: {}", temp.error()));
  const auto package = temp->path() / "package.tar.gz";
  TRY(fetch_to_file(offer.url, package, kPackageMaxBytes, on_event));
  // Nothing leaves the temporary folder unless the maker's key signed it.
  TRY(verify_minisign(package, offer.signature, config.public_key));
  return install_package(package, installation);
}

}  // namespace tesmora::updater
