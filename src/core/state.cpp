/*
 * Fills the process-wide state from what start-up prepared, times how long the main window has
 * been without focus, and tells whether the recorder is quiet enough for a backup. The two focus
 * functions share main_unfocused_since, in Unix seconds.
 */
#include "core/state.h"

namespace tesmora::core {

AppState::AppState(AppStateInit init)
    : pools(std::move(init.local_pool)),
      recorder(std::move(init.recorder)),
      team_folder_services(std::move(init.team_folder_services)),
      displays(std::move(init.displays)),
      library_watchers(std::move(init.library_watchers)),
      current_display_name(std::move(init.current_display_name)) {
  for (auto& [id, pool] : init.library_pools) pools.library_pools().insert(id, std::move(pool));
}

void record_main_window_focus(AppState& state, const platform::Clock& clock, bool focused) {
  const int64_t now = unix_seconds(clock.now());
  auto guard = lock_state(state.main_unfocused_since);
  if (!guard.ok()) return;
  auto& since = **guard;
  if (focused) {
    since.reset();
  } else if (!since) {
    // Further losses keep the first time: unfocused at 100 and again at 105, a query at 130
    // answers 30.
    since = now;
  }
}

uint64_t main_window_unfocused_secs(AppState& state, const platform::Clock& clock) {
  const int64_t now = unix_seconds(clock.now());
  auto guard = lock_state(state.main_unfocused_since);
  if (!guard.ok()) return 0;
  const auto& since = **guard;
  if (!since || now < *since) return 0;
  // Unsigned arithmetic cannot overflow where the signed difference could.
  return static_cast<uint64_t>(now) - static_cast<uint64_t>(*since);
}

Status ensure_capture_idle(const AppState& state) {
  if (state.recorder->is_active.load()) {
    return err("Stop recording and finish any pending captures before running a backup.");
  }
  // A stopped recording can still have captures in progress, so an inactive recorder alone is not
  // enough.
  if (state.recorder->pending_captures.load() != 0) return err("Captures still processing; try again shortly.");
  return {};
}

}  // namespace tesmora::core
