/*
 * Takes, renews, abandons and releases the edit lock of a shared guide, together with the local
 * working copy that holds its edits. Acquiring checks availability, writes the lock file, opens
 * the working copy and registers its pool; a registered pool means the guide is open here.
 * Releasing closes that pool, merges the copy into the team folder and leaves a release lock
 * naming the published version. A merge that keeps failing is handed to a background task. These
 * paths take the guide's mutex first, so they run one at a time for a guide.
 */
#include "collaboration/edit_locks.h"

#include <cstdio>
#include <mutex>

#include "collaboration/availability.h"
#include "collaboration/connectivity.h"
#include "collaboration/folder_retry.h"
#include "collaboration/library_cache.h"
#include "collaboration/locks.h"
#include "collaboration/own_publishes.h"
#include "collaboration/release_locks.h"
#include "collaboration/set_aside_edits.h"
#include "collaboration/watcher.h"
#include "collaboration/working_copy.h"
#include "core/editing_identity.h"
#include "core/identity.h"
#include "core/library_roots.h"
#include "db/pool_registry.h"
#include "db/queries/project_queries.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/id.h"
#include "util/text.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Bounds how long a release lock can stand if nothing clears it earlier.
constexpr auto kReleaseLockLifetime = std::chrono::seconds(300);
// Between two background tries of a release that failed.
constexpr auto kReleaseRetryEvery = std::chrono::seconds(5);

// An empty path stands for a working file whose path could not be built.
fs::path working_file(core::App& app, const fs::path& team_folder, const std::string& guide_id) {
  auto path = db::working_db_path(*app.services().folders, team_folder.string(), guide_id);
  return path.ok() ? path.value() : fs::path();
}

// Another machine has the guide now: the copy goes, but edits it holds are
// kept aside; this machine's lock files go.
std::optional<fs::path> drop_working_copy(core::App& app, core::AppState& state, const std::string& library_id,
                                          const fs::path& team_folder, const std::string& guide_id,
                                          const std::string& machine_id) {
  // The pool is closed first, so that this program no longer has the database open when its file
  // is discarded.
  state.pools.close_working_pool(library_id, guide_id);
  auto aside = discard_working_copy(working_file(app, team_folder, guide_id), "another machine holds the guide");
  remove_own_lock_files(team_folder, guide_id, machine_id);
  if (aside) {
    // Without the library's cache the message is skipped, but the edits are still kept and their
    // path is returned.
    if (auto cache = state.pools.resolve_library_pool(library_id); cache.ok()) {
      tell_edits_set_aside(app, library_id, guide_id, cache.value(), std::string(kTakenOverKeptIn) + aside->string());
    }
  }
  return aside;
}

// Lock refusals are told from other failures by their text alone: "Project is locked by another
// user." matches in either case of letters. Rewording such an error without this word would turn a
// plain refusal into a reported failure.
bool says_locked(const std::string& error) { return to_lower_ascii(error).find("locked") != std::string::npos; }

// The rules of availability for one guide, with one refresh of the cache
// when it is behind the team folder.
Status check_available(core::App& app, core::AppState& state, const fs::path& team_folder, const db::Pool& cache,
                       const std::string& guide_id) {
  // Run again after a sync, this loads the guide's row afresh and so compares the file with the
  // refreshed cache version.
  auto decide = [&]() -> Result<GuideAvailability> {
    const bool online = check_connectivity(state.pools.local_pool());
    const bool folder_offline = team_folder_offline(app, team_folder);
    const auto row = TRY(db::load_project(cache, guide_id));
    // A guide not yet in the cache counts as version 0, so a file at version 1 is outdated and
    // sets off the sync below.
    const int32_t version = row ? row->collaboration_version : 0;
    return guide_availability_from_state(!online, folder_offline, team_folder, version, guide_id,
                                         app.services().clock->now());
  };
  GuideAvailability decision = TRY(decide());
  if (decision.reason == AvailabilityReason::ContentNotSynced ||
      decision.reason == AvailabilityReason::ContentOutdated) {
    // If the sync fails, the first decision stands and its message is returned.
    if (sync_project_from_json(team_folder, cache, guide_id).ok()) decision = TRY(decide());
  }
  if (decision.available) return {};
  if (decision.reason == AvailabilityReason::ContentDamaged) return err(damaged_file_message(decision.damaged_file));
  if (decision.reason) return err(std::string(availability_reason_message(*decision.reason)));
  return err("This shared guide is not available to edit yet.");
}

}  // namespace

Result<bool> acquire_edit_lock(core::App& app, core::AppState& state, const std::string& library_id,
                               const std::string& guide_id) {
  // The id is checked before it takes part in a file path or a key.
  TRY(check_identifier(guide_id));
  auto mutex = state.pools.edit_lock_mutex(library_id, guide_id);
  // Held until the function returns, so a release or abandon of the same guide in this process
  // cannot run between taking the lock file and registering the pool.
  std::unique_lock hold(*mutex);
  const std::string machine_id = core::get_machine_id(*app.services().identity);
  const Timestamp now = app.services().clock->now();
  const fs::path team_folder = TRY(core::find_collaborative_library(state.pools.local_pool(), library_id));
  const db::Pool cache = TRY(state.pools.resolve_library_pool(library_id));
  TRY(check_available(app, state, team_folder, cache, guide_id));

  // False means that another machine has the guide or that the working copy would not open; other
  // problems are returned as errors.
  if (current_edit_lock(team_folder, guide_id, machine_id, now)) {
    drop_working_copy(app, state, library_id, team_folder, guide_id, machine_id);
    return false;
  }
  const ProjectLock lock{machine_id, TRY(core::editing_author(app, state)), now + kEditLockLifetime, false,
                         std::nullopt};
  const std::string key = db::guide_key(library_id, guide_id);

  // The guide is already open here, so its lock gets a new expiry and the working copy is left
  // alone. If the lock was lost meanwhile, the copy is dropped and its edits set aside.
  if (state.pools.working_pools().contains(key)) {
    auto renewed = take_edit_lock(team_folder, guide_id, lock, *app.services().clock);
    if (!renewed.ok() && says_locked(renewed.error())) {
      drop_working_copy(app, state, library_id, team_folder, guide_id, machine_id);
      return false;
    }
    // The working copy stays open when the renewal failed for a reason other than a lock.
    if (!renewed.ok()) return err("Failed to refresh edit lock: " + renewed.error());
    emit_registry_updated(app, library_id);
    return true;
  }

  const db::Pool pool = TRY(state.pools.resolve_library_pool(library_id));
  if (auto found = read_edit_lock(team_folder, guide_id, now)) {
    const auto latest = latest_collaboration_version(team_folder, pool, guide_id);
    // A lock that does not block may be a release lock whose version has arrived; it is cleared
    // before the new lock is written.
    if (lock_blocks(*found, machine_id, latest, now)) return false;
    (void)clear_finished_release_lock(team_folder, guide_id, latest, machine_id, *app.services().clock);
  }
  if (auto taken = take_edit_lock(team_folder, guide_id, lock, *app.services().clock); !taken.ok()) {
    if (says_locked(taken.error())) return false;
    return err("Failed to write edit lock: " + taken.error());
  }
  // The holder is read back after the write, because another machine may have written its own lock
  // at the same time. If that one stands, the guide is not opened here.
  if (auto back = lock_holder(team_folder, guide_id); back && *back != machine_id) return false;

  // What this machine published of the guide before is settled first: a
  // copy begun from another version in its place would hide it.
  check_own_publishes(app, library_id, team_folder, pool, guide_id);
  std::optional<fs::path> kept;
  auto working = open_working_db(*app.services().folders, team_folder, guide_id, pool, &kept);
  // Reported before the result is looked at, so the user hears of edits set aside even if the new
  // copy failed to open.
  if (kept) tell_edits_set_aside(app, library_id, guide_id, pool, std::string(kEditsKeptAside) + kept->string());
  if (!working.ok()) {
    // The lock file is already written here; left in place, it would hold the guide with no
    // working copy behind it.
    release_own_edit_lock(team_folder, guide_id, machine_id);
    state.pools.close_working_pool(library_id, guide_id);
    (void)discard_working_copy(working_file(app, team_folder, guide_id), "it could not be opened");
    std::fprintf(stderr, "Working DB unavailable for shared guide %s: %s\n", guide_id.c_str(), working.error().c_str());
    return false;
  }
  // Registered last, so a guide counts as open just when its lock and its working copy are both in
  // place.
  state.pools.working_pools().insert(key, working.value());
  emit_registry_updated(app, library_id);
  return true;
}

Status abandon_edit_lock(core::App& app, core::AppState& state, const std::string& library_id,
                         const std::string& guide_id) {
  TRY(check_identifier(guide_id));
  auto mutex = state.pools.edit_lock_mutex(library_id, guide_id);
  std::unique_lock hold(*mutex);
  const std::string machine_id = core::get_machine_id(*app.services().identity);
  state.pools.close_working_pool(library_id, guide_id);
  auto team_folder = core::find_collaborative_library(state.pools.local_pool(), library_id);
  // If the library is no longer found there is no folder to clean up; the pool is closed already,
  // and the call succeeds.
  if (!team_folder.ok()) return {};
  (void)discard_working_copy(working_file(app, team_folder.value(), guide_id), "the edit was abandoned");
  remove_own_lock_files(team_folder.value(), guide_id, machine_id);
  emit_registry_updated(app, library_id);
  return {};
}

namespace {

// The name shown is the last author, else the first author, else the machine id. The guide's
// version lets other machines tell when the published content has reached them.
ProjectLock release_lock_for(const db::Project& guide, const std::string& machine_id, Timestamp now) {
  std::string name = guide.last_author ? *guide.last_author : guide.author_name ? *guide.author_name : machine_id;
  return {machine_id, std::move(name), now + kReleaseLockLifetime, true, guide.collaboration_version};
}

// One library's release; an error only for what the user must know of.
Status release_in_library(core::App& app, core::AppState& state, const std::string& library_id,
                          const std::string& guide_id, const std::string& machine_id) {
  auto cache_result = state.pools.resolve_library_pool(library_id);
  // A library that cannot be resolved is passed over without an error, so it does not stop the
  // release in the other libraries.
  if (!cache_result.ok()) return {};
  const db::Pool cache = cache_result.value();
  auto folder_result = core::find_collaborative_library(state.pools.local_pool(), library_id);
  if (!folder_result.ok()) return {};
  const fs::path team_folder = folder_result.value();

  auto mutex = state.pools.edit_lock_mutex(library_id, guide_id);
  std::unique_lock hold_guide(*mutex);
  const bool mine = can_take_edit_lock(team_folder, guide_id, machine_id, *app.services().clock);
  // The guide's mutex is taken before the refresh lock; code that needs both must keep this order,
  // or two threads could each wait for the other.
  std::unique_lock hold_sync(state.library_refresh_lock);
  state.pools.close_working_pool(library_id, guide_id);
  const fs::path file = working_file(app, team_folder, guide_id);

  if (!mine) {
    // Another machine took the guide over while this machine's lock had
    // run out: nothing is merged, and edits are kept aside, not deleted.
    auto aside = discard_working_copy(file, "another machine holds the guide");
    emit_registry_updated(app, library_id);
    if (aside) {
      const std::string message = std::string(kTakenOverKeptIn) + aside->string();
      tell_edits_set_aside(app, library_id, guide_id, cache, message);
      return err(message);
    }
    return {};
  }

  Status outcome;
  bool kept_aside = false;
  // No working file means nothing to publish, so the lock is released without a merge.
  if (!entry_exists(file)) {
    release_own_edit_lock(team_folder, guide_id, machine_id);
  } else {
    auto merged = merge_with_retries(app, team_folder, guide_id, cache, "release_edit_locks");
    if (merged.ok()) {
      // With a merged project a release lock replaces the edit lock, so others wait for that
      // version; without one the lock simply goes.
      if (merged.value()) {
        (void)write_edit_lock(team_folder, guide_id,
                              release_lock_for(*merged.value(), machine_id, app.services().clock->now()));
      } else {
        release_own_edit_lock(team_folder, guide_id, machine_id);
      }
    } else if (is_kept_aside_error(merged.error())) {
      release_own_edit_lock(team_folder, guide_id, machine_id);
      tell_edits_set_aside(app, library_id, guide_id, cache, merged.error());
      kept_aside = true;
      outcome = merged.release_error();
    } else {
      // Returns with the working file and the lock file still in place for a later try. The start
      // of this text is what merge_failed looks for, so the two must change together.
      return err("Failed to merge working db during release_edit_locks after " + std::to_string(kMergeAttempts) +
                 " attempts: " + merged.error());
    }
  }
  // The sync is told of the guides still open here and of the one just released.
  auto editing = db::open_working_copy_ids(state.pools.working_pools().keys(), library_id);
  // Edits kept aside leave the guide as the team folder has it (another
  // version, or gone).
  if (!kept_aside) editing.insert(guide_id);
  // A failed sync is logged and does not change the outcome of the release, which is settled by
  // now.
  if (auto synced = sync_library_and_tell(app, library_id, team_folder, cache, editing); !synced.ok()) {
    std::fprintf(stderr, "Failed to sync other projects after release_edit_locks for %s: %s\n", guide_id.c_str(),
                 synced.error().c_str());
  }
  sweep_release_locks(team_folder, cache, machine_id, *app.services().clock);
  emit_registry_updated(app, library_id);
  return outcome;
}

}  // namespace

Result<std::optional<db::Project>> merge_with_retries(core::App& app, const fs::path& team_folder,
                                                      const std::string& guide_id, const db::Pool& cache,
                                                      std::string_view what) {
  for (int attempt = 1;; ++attempt) {
    auto merged = merge_working_db(*app.services().folders, team_folder, guide_id, cache);
    // Edits set aside are a final answer, since trying again would not bring them back into the
    // guide. On the last attempt the error is returned without another wait.
    if (merged.ok() || is_kept_aside_error(merged.error()) || attempt >= kMergeAttempts) return merged;
    std::fprintf(stderr, "Failed to merge working db during %.*s, retrying (%d/%d): %s\n",
                 static_cast<int>(what.size()), what.data(), attempt, kMergeAttempts, merged.error().c_str());
    // A false from sleep_for ends the tries early, with the error of the latest one.
    if (!app.runtime().sleep_for(2000ms)) return merged;
  }
}

namespace {

bool merge_failed(const Status& released) {
  return !released.ok() && released.error().starts_with("Failed to merge working db");
}

// A release that could not publish is tried again while the program runs:
// the working copy with the edits stays, and once the team folder is back
// they are published. It stops when the guide is opened here again (its
// editor releases it then), or when the edits were published, kept aside
// or taken over. Rounds are skipped while the team folder is out of reach,
// so no round holds the libraries' refresh lock in vain.
void keep_releasing(core::App& app, core::AppState& state, const std::string& library_id, const std::string& guide_id,
                    const std::string& machine_id) {
  const std::string key = db::guide_key(library_id, guide_id);
  // A failed insert means a task already retries this guide, so no second one is started.
  if (!state.unpublished_releases.insert(key)) return;
  // The ids are copied because the task outlives this call. The state is not captured but fetched
  // anew in each round, and the task ends if it is gone.
  app.runtime().spawn("release_retry", [&app, library_id, guide_id, machine_id, key] {
    while (app.runtime().sleep_for(kReleaseRetryEvery)) {
      auto state = app.try_state();
      if (!state) return;
      if (state->pools.working_pools().contains(key)) break;
      auto team_folder = core::find_collaborative_library(state->pools.local_pool(), library_id);
      if (!team_folder.ok()) break;
      if (!team_folder_ready(team_folder.value())) continue;
      Status released = release_in_library(app, *state, library_id, guide_id, machine_id);
      // The copy is still unpublished, so the task waits for the next round; every other outcome
      // ends the loop.
      if (merge_failed(released)) continue;
      if (!released.ok())
        std::fprintf(stderr, "Release of %s in the background: %s\n", guide_id.c_str(), released.error().c_str());
      break;
    }
    if (auto state = app.try_state()) {
      // Removing the key lets a later failed release of the guide start a new task.
      state->unpublished_releases.erase(key);
      emit_registry_updated(app, library_id);
    }
  });
}

}  // namespace

Status release_guide_locks(core::App& app, core::AppState& state, const std::vector<std::string>& library_ids,
                           const std::string& guide_id) {
  TRY(check_identifier(guide_id));
  const std::string machine_id = core::get_machine_id(*app.services().identity);
  Status first_error;
  for (const std::string& library_id : library_ids) {
    Status released = release_in_library(app, state, library_id, guide_id, machine_id);
    // A failed merge ends the loop at once, so the libraries after it are not released in this
    // call.
    if (merge_failed(released)) {
      keep_releasing(app, state, library_id, guide_id, machine_id);
      return released;
    }
    // Other errors let the loop go on; the first is kept and returned once all libraries have had
    // their turn.
    if (!released.ok() && first_error.ok()) first_error = std::move(released);
  }
  return first_error;
}

}  // namespace tesmora::collaboration
