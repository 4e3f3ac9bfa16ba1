// Synchronising a team library's cache from a team folder of 1,000 guides
// of 20 steps each: every project.json read, parsed and written into the
// cache, one transaction per guide; then the same with nothing changed.
// And what an idle library costs while the page polls it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <vector>

#include "collaboration/availability.h"
#include "collaboration/edit_check.h"
#include "collaboration/folder_changes.h"
#include "collaboration/guide_rows.h"
#include "collaboration/library_cache.h"
#include "collaboration/locks.h"
#include "collaboration/project_file.h"
#include "collaboration/publish.h"
#include "collaboration/release_locks.h"
#include "collaboration/watcher.h"
#include "core/team_folder_services.h"
#include "db/models/project.h"
#include "db/pool_open.h"
#include "db/queries/project_queries.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "platform/linux/system_clock.h"
#include "util/file_identity.h"
#include "util/id.h"
#include "util/temp_folder.h"
#include "util/time.h"

namespace {

namespace fs = std::filesystem;
using namespace tesmora;

// Until the file stood still long enough to be trusted by its identity, as
// the files of an idle library have.
void wait_until_still(const fs::path& file) {
  while (changed_lately(file_identity(file).value())) std::this_thread::yield();
}

collaboration::ProjectExportData bench_guide(const std::string& id, int steps) {
  collaboration::ProjectExportData data;
  data.project.id = id;
  data.project.title = "Guide " + id.substr(0, 8);
  data.project.created_at = data.project.updated_at = parse_timestamp("2024-05-01T10:00:00Z").value();
  data.project.theme_id = "default";
  data.project.step_count = steps;
  data.project.collaboration_version = 3;
  for (int i = 0; i < steps; ++i) {
    db::models::Step step;
    step.id = new_uuid_v4();
    step.project_id = id;
    step.order_index = i;
    step.action_type = "click";
    step.instruction_raw = "Click on: \"Save as\" in the toolbar of the editor window";
    step.window_title = "Untitled - Editor";
    step.process_name = "editor";
    step.image_path = "projects/" + id + "/images/" + std::to_string(i) + ".png";
    step.click_x = 100 + i;
    step.click_y = 200;
    data.steps.push_back(step);
  }
  return data;
}

void BM_SyncTeamLibraryOf1000Guides(benchmark::State& state) {
  auto folder = TempFolder::create("tesmora-team-sync-bench-");
  if (!folder.ok()) std::abort();
  const fs::path team = folder.value().path() / "team";
  for (int i = 0; i < 1000; ++i) {
    const std::string id = new_uuid_v4();
    if (!collaboration::write_project_file(team, id, bench_guide(id, 20)).ok()) std::abort();
  }
  // A library's files have stood still for a while when nothing changed.
  for (const auto& entry : fs::directory_iterator(team / "projects")) wait_until_still(entry.path() / "project.json");
  auto clock = platform::linux_backend::make_system_clock();
  const bool unchanged = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(folder.value().path() / "cache.db");
    auto cache = db::open_library_cache_pool(folder.value().path() / "cache.db").value();
    if (unchanged) (void)collaboration::sync_library_cache(team, cache, {}, "bench", *clock);
    state.ResumeTiming();
    if (!collaboration::sync_library_cache(team, cache, {}, "bench", *clock).ok()) std::abort();
    state.PauseTiming();
    cache.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SyncTeamLibraryOf1000Guides)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What opening a team library of n guides costs that grows with n: the
// recovery pass over the folder and the first sync into an empty cache.
void BM_OpenTeamLibrary(benchmark::State& state) {
  auto folder = TempFolder::create("tesmora-team-open-bench-");
  if (!folder.ok()) std::abort();
  const fs::path team = folder.value().path() / "team";
  for (int64_t i = 0; i < state.range(0); ++i) {
    const std::string id = new_uuid_v4();
    if (!collaboration::write_project_file(team, id, bench_guide(id, 20)).ok()) std::abort();
  }
  auto clock = platform::linux_backend::make_system_clock();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(folder.value().path() / "cache.db");
    auto cache = db::open_library_cache_pool(folder.value().path() / "cache.db").value();
    state.ResumeTiming();
    if (!collaboration::recover_interrupted_publishes(team).ok()) std::abort();
    if (!collaboration::sync_library_cache(team, cache, {}, "bench", *clock).ok()) std::abort();
    state.PauseTiming();
    cache.close();
    state.ResumeTiming();
  }
  state.counters["per_guide"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenTeamLibrary)
    ->ArgName("guides")
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

namespace {

// A team folder of 1,000 guides of 20 steps and `lock_files` lock files
// (the first 1,000 on the guides), its cache synced, watched as the program
// watches it.
struct PolledTeam {
  explicit PolledTeam(int64_t lock_files) {
    const fs::path team = this->team();
    for (int i = 0; i < 1000; ++i) {
      ids.push_back(new_uuid_v4());
      if (!collaboration::write_project_file(team, ids.back(), bench_guide(ids.back(), 20)).ok()) std::abort();
      files.push_back(collaboration::project_json_path(team, ids.back()));
    }
    const auto expires = parse_timestamp("2024-05-01T10:10:00Z").value();
    for (int64_t i = 0; i < lock_files; ++i) {
      const std::string id = i < 1000 ? ids[i] : new_uuid_v4();
      const fs::path path = collaboration::lock_file_path(team, id);
      fs::create_directories(path.parent_path());
      std::FILE* out = std::fopen(path.c_str(), "wb");
      const std::string text = collaboration::serialize_lock({"other-machine", "Bram", expires, false, std::nullopt});
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
      files.push_back(path);
    }
    cache = db::open_library_cache_pool(folder.path() / "cache.db").value();
    if (!collaboration::sync_library_cache(team, cache, {}, "bench", *clock).ok()) std::abort();
    services = collaboration::team_folder_services();
    watch = platform::linux_backend::make_inotify_folder_watcher()
                ->watch(team, [team](const platform::FolderEvent&) { collaboration::note_folder_changed(team); })
                .value();
    collaboration::register_folder_watch(team, watch.get());
  }
  ~PolledTeam() {
    collaboration::forget_folder_watch(team(), watch.get());
    cache.close();
  }

  fs::path team() const { return folder.path() / "team"; }

  // Setting a file's times again marks it changed now.
  void touch_all() {
    for (const fs::path& file : files) (void)::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
  }
  // Until the watcher has told of every change and the files stood still
  // long enough to be trusted by their identity, as in an idle library.
  void settle() {
    while (!watch->settled()) std::this_thread::yield();
    for (const fs::path& file : files) wait_until_still(file);
    wait_until_still(team() / "locks");
  }

  // get_projects: the list, the sweep of release locks, each guide's lock,
  // and the answer's text.
  void listing() {
    const auto guides = db::list_projects(cache).value();
    const auto& services = this->services;
    services.sweep_release_locks(team(), cache, "bench", *clock);
    const auto now = clock->now();
    const auto view = services.lock_view(team());
    for (const auto& guide : guides) {
      benchmark::DoNotOptimize(view.current(guide.id, "bench", now));
      benchmark::DoNotOptimize(view.own(guide.id, now));
    }
    std::string answer;
    db::models::serialize_projects_compact(guides, answer);
    benchmark::DoNotOptimize(answer);
  }
  // get_shared_guide_availability, the connectivity checks apart.
  void availability() {
    const auto guides = collaboration::guide_versions(cache).value();
    const auto states = collaboration::project_file_states(team(), guides, clock->now());
    int available = 0;
    for (const auto& guide : guides) {
      const auto known = states->find(guide.id);
      if (known == states->end()) std::abort();
      available += collaboration::guide_availability_from_file(false, false, known->second, guide.collaboration_version,
                                                               guide.id)
                       .available;
    }
    if (available != 1000) std::abort();
  }
  // The watcher's poll of the folder.
  void watcher_tick() {
    if (!pace.look_now(team())) return;
    if (collaboration::lock_poll_due(lock_poll, team()))
      benchmark::DoNotOptimize(collaboration::lock_fingerprint(team()));
    benchmark::DoNotOptimize(collaboration::project_files_fingerprint(team()));
    pace.looked();
  }

  TempFolder folder = TempFolder::create("tesmora-team-poll-bench-").value();
  std::vector<std::string> ids;
  std::vector<fs::path> files;
  std::shared_ptr<platform::Clock> clock = platform::linux_backend::make_system_clock();
  db::Pool cache;
  core::TeamFolderServices services;
  std::unique_ptr<platform::FolderWatch> watch;
  collaboration::LockPoll lock_poll;
  collaboration::PollPace pace;
};

// One second of an idle library while the page shows Shared Guides: the
// watcher's poll, and the page's poll (the list and the availability).
// Nothing changed, so the time per iteration over 1,000 ms is the share of
// a core.
void BM_IdleSecondOf1000Guides(benchmark::State& state) {
  PolledTeam polled(state.range(0));
  polled.settle();
  polled.watcher_tick();
  polled.listing();
  polled.availability();
  for (auto _ : state) {
    polled.watcher_tick();
    polled.listing();
    polled.availability();
  }
}
BENCHMARK(BM_IdleSecondOf1000Guides)
    ->ArgNames({"lock_files"})
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// get_projects of 1,000 guides, right after every file changed (each read
// and parsed again) and while they stand still.
void BM_ListingOf1000Guides(benchmark::State& state) {
  PolledTeam polled(state.range(1));
  const bool changed = state.range(0) == 1;
  polled.settle();
  polled.listing();
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      polled.touch_all();
      polled.settle();
      state.ResumeTiming();
    }
    polled.listing();
  }
}
BENCHMARK(BM_ListingOf1000Guides)
    ->ArgNames({"changed", "lock_files"})
    ->Args({1, 10000})
    ->Args({0, 10000})
    ->Args({1, 1000})
    ->Args({0, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
