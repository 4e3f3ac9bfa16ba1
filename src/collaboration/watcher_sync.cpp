/*
 * Rebuilds a library's cache after its team folder changed, one rebuild per library at a time. The
 * claim is taken first, then a pause lets the burst settle, `settled` runs, and the sync itself
 * runs under the refresh lock.
 */
#include "collaboration/watcher_sync.h"

#include <cstdio>
#include <mutex>

#include "collaboration/library_cache.h"
#include "core/identity.h"
#include "db/storage_layout.h"

namespace tesmora::collaboration {
namespace {

using namespace std::chrono_literals;

constexpr int kClaimTries = 20;

// Releases the claim on every way out.
struct Claim {
  core::AppState& state;
  const std::string& library_id;
  ~Claim() { state.syncing_libraries.erase(library_id); }
};

}  // namespace

void sync_library_after_change(core::App& app, core::AppState& state, const std::string& library_id,
                               const std::filesystem::path& team_folder, const std::function<void()>& settled) {
  bool claimed = false;
  // The last try does not sleep, so a caller waits at most 19 × 250 ms = 4.75 s before giving up.
  for (int attempt = 1; attempt <= kClaimTries && !claimed; ++attempt) {
    claimed = state.syncing_libraries.insert(library_id);
    if (!claimed && attempt < kClaimTries && !app.runtime().sleep_for(250ms)) return;
  }
  if (!claimed) return;
  // Built only once the insert succeeded, so a caller that gave up never erases another's claim.
  Claim claim{state, library_id};
  // A burst of changes settles before the folder is read.
  if (!app.runtime().sleep_for(500ms)) return;
  // Every earlier return skips this call, which tells the caller that nothing was read.
  if (settled) settled();
  std::unique_lock hold(state.library_refresh_lock);
  auto pool = state.pools.resolve_library_pool(library_id);
  if (!pool.ok()) return;
  const auto editing = db::open_working_copy_ids(state.pools.working_pools().keys(), library_id);
  if (auto synced = sync_library_and_tell(app, library_id, team_folder, pool.value(), editing); !synced.ok()) {
    std::fprintf(stderr, "Failed to sync cache from json at %s: %s\n", team_folder.c_str(), synced.error().c_str());
  }
}

}  // namespace tesmora::collaboration
