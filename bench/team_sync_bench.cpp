// Synchronising a team library's cache from a team folder of 1,000 guides
// of 20 steps each: every project.json read, parsed and written into the
// cache, one transaction per guide; then the same with nothing changed.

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
#include "collaboration/library_cache.h"
#include "collaboration/locks.h"
#include "collaboration/release_locks.h"
#include "collaboration/project_file.h"
#include "db/pool_open.h"
#include "platform/linux/system_clock.h"
#include "util/id.h"
#include "util/temp_folder.h"
#include "util/time.h"

namespace {

namespace fs = std::filesystem;
using namespace tesmora;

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

}  // namespace

namespace {

// What the page's poll of a team library asks each second while it shows
// the Shared Guides (get_projects and get_shared_guide_availability) over
// 1,000 guides: each guide's project file version, each guide's lock, and
// the sweep of release locks over all lock files (10,000 or 1,000). still=0:
// every file changed just before (nothing known yet: each is read and
// parsed, as every poll did before); still=1: files that stood still.
void BM_IdlePollOf1000Guides(benchmark::State& state) {
  auto folder = TempFolder::create("tesmora-team-poll-bench-");
  if (!folder.ok()) std::abort();
  const fs::path team = folder.value().path() / "team";
  std::vector<std::string> ids;
  std::vector<fs::path> files;
  for (int i = 0; i < 1000; ++i) {
    ids.push_back(new_uuid_v4());
    if (!collaboration::write_project_file(team, ids.back(), bench_guide(ids.back(), 20)).ok()) std::abort();
    files.push_back(collaboration::project_json_path(team, ids.back()));
  }
  const auto expires = parse_timestamp("2024-05-01T10:10:00Z").value();
  for (int64_t i = 0; i < state.range(1); ++i) {
    const std::string id = i < 1000 ? ids[i] : new_uuid_v4();
    const fs::path path = collaboration::lock_file_path(team, id);
    fs::create_directories(path.parent_path());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const std::string text = collaboration::serialize_lock({"other-machine", "Bram", expires, false, std::nullopt});
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    files.push_back(path);
  }
  auto clock = platform::linux_backend::make_system_clock();
  auto cache = db::open_library_cache_pool(folder.value().path() / "cache.db").value();
  const bool still = state.range(0) == 1;
  // Setting a file's times again marks it changed now.
  auto touch_all = [&] {
    for (const fs::path& file : files) (void)::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
  };
  auto poll = [&] {
    collaboration::sweep_release_locks(team, cache, "bench", *clock);
    int available = 0;
    for (const std::string& id : ids) {
      benchmark::DoNotOptimize(collaboration::current_edit_lock(team, id, "bench", clock->now()));
      available += collaboration::guide_availability_from_state(false, false, team, 3, id).available ? 1 : 0;
    }
    if (available != 1000) std::abort();
  };
  if (still) {
    touch_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    poll();
  }
  for (auto _ : state) {
    if (!still) {
      state.PauseTiming();
      touch_all();
      state.ResumeTiming();
    }
    poll();
  }
  cache.close();
}
BENCHMARK(BM_IdlePollOf1000Guides)
    ->ArgNames({"still", "lock_files"})
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->Args({1, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
