/*
 * Checks for a release and installs it, with the address and key from the same source for both
 * commands. The page first asks for an offer, then names that version to install it. The install
 * reports its progress as events and, when it succeeds, asks for a restart after the answer. One
 * flag shared by all calls keeps a second install out while one runs.
 */
#include "commands/updater.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include "core/state.h"
#include "updater/update_service.h"
#include "updater/updater_source.h"

namespace tesmora::commands {
namespace {

// The manifest and key: the maker's, or the installation's own file's;
// never the settings, which archives and the page can write.
Result<updater::UpdaterConfig> updater_config(core::Call& call) {
  const auto& program = call.app().services().program;
  updater::UpdaterSource source{std::string(updater::kDefaultEndpoint), std::string(updater::kDefaultPublicKey)};
  // Replaces both built-in values together, so an address is never paired with the key of the
  // other source. A failed read ends the command and does not fall back to the built-in pair.
  if (program) source = TRY(updater::read_updater_source(program->executable()));
  updater::UpdaterConfig config;
  config.endpoint = std::move(source.endpoint);
  config.public_key = std::move(source.public_key);
  config.current_version = TESMORA_VERSION;
  return config;
}

std::atomic<bool> installing{false};

core::Json event_json(const updater::DownloadEvent& event) {
  using Kind = updater::DownloadEvent::Kind;
  switch (event.kind) {
    case Kind::Started:
      // The length is null when the download did not tell it; the page must not count on a total.
      return {{"event", "Started"},
              {"data", {{"contentLength", event.content_length ? core::Json(*event.content_length) : core::Json()}}}};
    case Kind::Progress: return {{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
    // Leaves the switch for the return below it, so the function has an answer on every path.
    case Kind::Finished: break;
  }
  return {{"event", "Finished"}};
}

}  // namespace

Result<core::Json> updater_check(core::Call& call) {
  const bool allow_downgrades = TRY(call.optional_boolean("allowDowngrades")).value_or(false);
  const auto config = TRY(updater_config(call));
  auto offer = TRY(updater::check_for_update(config, allow_downgrades));
  // No offer is not an error: the page gets null.
  if (!offer) return nullptr;
  core::Json out = core::Json::object();
  out["version"] = offer->version;
  out["currentVersion"] = config.current_version;
  out["date"] = offer->date ? core::Json(*offer->date) : core::Json();
  out["body"] = offer->notes ? core::Json(*offer->notes) : core::Json();
  return out;
}

Result<core::Json> updater_download_and_install(core::Call& call) {
  const std::string version = TRY(call.string("version"));
  const auto config = TRY(updater_config(call));
  const auto& program = call.app().services().program;
  if (!program) return err("The program's location is unknown, so no update is installed.");
  // exchange sets the flag and gives its old value in one step, so of two calls at the same time
  // just one sees false and goes on.
  if (installing.exchange(true)) return err("An update is being installed already.");
  struct Done {
    // Clears the flag on every return below, failed or not. It is declared after the test above,
    // so a refused second call does not clear the flag of the running install.
    ~Done() { installing = false; }
  } done;
  // The offer is read again: only the release the user agreed to is installed.
  auto offer = TRY(updater::check_for_update(config, true));
  if (!offer || offer->version != version) return err("This update is no longer offered; check for updates again.");
  auto installed = updater::download_and_install(
      config, *offer, program->executable(),
      [&](const updater::DownloadEvent& event) { (void)call.app().emit(kUpdaterProgressEvent, event_json(event)); });
  if (!installed) {
    std::fprintf(stderr, "Update to %s failed: %s\n", version.c_str(), installed.error().c_str());
    return installed.release_error();
  }
  std::fprintf(stderr, "Updated to %s; starting again.\n", version.c_str());
  // The answer first, so the page shows that the install ended; then a
  // moment for it to draw that before the window closes.
  call.after_answer([&app = call.app()] {
    (void)app.runtime().sleep_for(std::chrono::milliseconds(250));
    app.shell().request_restart();
  });
  return nullptr;
}

}  // namespace tesmora::commands
