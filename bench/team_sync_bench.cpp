// Synchronising a team library's cache from a team folder of 1,000 guides
// of 20 steps each: every project.json read, parsed and written into the
// cache, one transaction per guide; then the same with nothing changed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "collaboration/library_cache.h"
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
