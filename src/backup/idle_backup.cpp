#include "backup/idle_backup.h"

#include <atomic>
#include <chrono>
#include <limits>

#include "backup/archive_writer.h"
#include "backup/full_backup.h"
#include "backup/prefs.h"
#include "core/state.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/create_folders.h"
#include "util/text.h"

namespace tesmora::backup {
namespace fs = std::filesystem;
namespace {

constexpr std::chrono::seconds kPeriod{60};

// Due when the gap has passed, and also when the last success lies more than
// the gap in the future: the clock was set back, and waiting for it to catch
// up could stop automatic backups for years.
int64_t saturating_sub(int64_t a, int64_t b) {
  int64_t out;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

bool gap_passed(std::optional<int64_t> last, int64_t now) {
  if (!last) return true;
  const int64_t gap = static_cast<int64_t>(kIdleBackupMinGapSecs);
  return saturating_sub(now, *last) >= gap || saturating_sub(*last, now) > gap;
}

}  // namespace

std::optional<fs::path> idle_backup_tick(core::App& app) {
  auto state = app.try_state();
  if (!state) return std::nullopt;
  if (!core::ensure_capture_idle(*state)) return std::nullopt;
  auto prefs = load_backup_prefs(state->pools.local_pool());
  if (!prefs || !prefs->auto_backup_enabled || !prefs->save_folder_path) return std::nullopt;
  auto storage = db::storage_dir(*app.services().folders);
  if (!storage) return std::nullopt;
  const platform::Clock& clock = *app.services().clock;
  if (core::main_window_unfocused_secs(*state, clock) < kIdleBackupMinBackgroundSecs) return std::nullopt;
  if (!gap_passed(prefs->last_success_unix_secs, unix_now_secs(clock))) return std::nullopt;
  const fs::path folder(*prefs->save_folder_path);
  if (!create_folders(folder)) return std::nullopt;
  const fs::path archive = folder / default_backup_zip_filename(*app.services().identity);
  if (!run_full_backup(app, *state, {*storage, archive, TESMORA_VERSION, nullptr})) return std::nullopt;
  const int64_t now = unix_now_secs(clock);
  (void)db::write_setting(state->pools.local_pool(), kLastSuccessKey, std::to_string(now));
  std::string zip_path = archive.string();
  if (!is_valid_utf8(zip_path)) zip_path = to_utf8(to_u32(zip_path));
  (void)app.emit(kIdleBackupCompleteEvent, platform::Json{{"lastSuccessUnixSecs", now}, {"zip_path", zip_path}});
  return archive;
}

std::atomic<std::size_t> loop_ticks{0};

std::size_t idle_backup_loop_ticks() { return loop_ticks.load(); }

void run_idle_backup_loop(core::App& app) {
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    (void)idle_backup_tick(app);
    loop_ticks.fetch_add(1);
    // Counted from the tick's start; a tick that outlasted the period is
    // followed at once, and later ones count from then.
    next = std::max(next + kPeriod, std::chrono::steady_clock::now());
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
    if (!app.runtime().sleep_for(wait)) return;
  }
}

}  // namespace tesmora::backup
