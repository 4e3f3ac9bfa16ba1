// Merging a guide pack of 100 guides of 20 steps each (one small screenshot
// per step) into a library that holds 1,000 guides already.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backup/guide_merge.h"
#include "backup/guide_pack.h"
#include "core/app.h"
#include "core/recorder_shared.h"
#include "core/state.h"
#include "db/pool_open.h"
#include "platform/linux/system_clock.h"
#include "platform/testing/fake_folders.h"
#include "platform/testing/headless_shell.h"
#include "recorded_png.h"
#include "util/id.h"
#include "util/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace tesmora;

// Stops the whole process when a step fails, in every build type, so no figure is reported from a
// half-built library. Callers pass the condition first and use the checked value only afterwards.
void must(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "bench setup failed: %s\n", what.c_str());
    std::abort();
  }
}

// A program around a storage folder of its own.
struct Program {
  // Declared first, so it is destroyed last: the folder outlives the app and the state. The
  // constructor also needs it set before storage, which is derived from dir because folder has
  // already been moved from.
  TempFolder dir;
  fs::path storage;
  platform::testing::HeadlessShell shell;
  std::unique_ptr<core::App> app;
  std::shared_ptr<core::AppState> state;

  explicit Program(TempFolder folder) : dir(std::move(folder)), storage(dir.path() / "app-data" / "storage") {
    auto pool = db::open_local_pool(storage / "tesmora.db");
    must(pool.ok(), "database");
    platform::Services services;
    services.clock = platform::linux_backend::make_system_clock();
    services.folders = std::make_shared<platform::testing::FakeFolders>(dir.path());
    app = std::make_unique<core::App>(shell, std::move(services));
    core::AppStateInit init;
    init.local_pool = *pool;
    init.recorder = std::make_shared<recorder::RecorderShared>();
    state = std::make_shared<core::AppState>(std::move(init));
  }

  // `guides` guides of `steps` steps; with screenshots when `png` is given.
  std::vector<std::string> add_guides(int guides, int steps, const std::string& png) {
    std::vector<std::string> ids;
    // One transaction covers all rows, so 1,000 guides of 20 steps cost one commit for 21,000
    // inserts. No rollback path is needed, since a failed insert aborts the process.
    auto lease = state->pools.local_pool().acquire();
    must(lease.ok() && (*lease)->exec("BEGIN").ok(), "begin");
    auto guide = (*lease)->prepare(
        "INSERT INTO projects (id, title, created_at, updated_at, theme_id, is_synced) VALUES (?, ?, "
        "'2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00', 'default', 0)");
    auto step = (*lease)->prepare(
        "INSERT INTO steps (id, project_id, order_index, action_type, instruction_raw, image_path, is_masked) "
        "VALUES (?, ?, ?, 'click', 'Click Save', ?, 0)");
    for (int g = 0; g < guides; ++g) {
      const std::string id = new_uuid_v4();
      ids.push_back(id);
      // The two prepared statements are reused for every row, so each is reset before it is bound
      // again.
      guide->reset();
      must(guide->bind_all(id, "Guide " + std::to_string(g)).ok() && guide->run().ok(), "guide");
      for (int s = 0; s < steps; ++s) {
        const std::string step_id = new_uuid_v4();
        std::string image = "NONE";
        if (!png.empty()) {
          // The row holds the path relative to the storage folder, while the file itself is
          // written beneath that folder.
          image = "projects/" + id + "/images/" + step_id + ".png";
          fs::create_directories((storage / image).parent_path());
          // The temporary stream closes at the end of this statement, so no file stays open across
          // steps.
          std::ofstream(storage / image, std::ios::binary) << png;
        }
        step->reset();
        // Positions start at 1: 20 steps get 1 to 20.
        must(step->bind_all(step_id, id, s + 1, image).ok() && step->run().ok(), "step");
      }
    }
    must((*lease)->exec("COMMIT").ok(), "commit");
    return ids;
  }
};

TempFolder new_folder() {
  auto folder = TempFolder::create("tesmora-merge-bench-");
  must(folder.ok(), "temporary folder");
  return std::move(*folder);
}

void BM_MergeGuidePackOf100GuidesInto1000(benchmark::State& s) {
  tesmora::RgbaImage shot(320, 200, 255);
  // The casts keep the low eight bits, so the pattern wraps after x = 255: the pixel at (300, 10)
  // becomes (44, 10, 38, 255).
  for (uint32_t y = 0; y < shot.height; ++y)
    for (uint32_t x = 0; x < shot.width; ++x) shot.set(x, y, {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
  const std::string png = recorded_png(shot);
  Program source(new_folder());
  const auto ids = source.add_guides(100, 20, png);
  const fs::path pack = source.dir.path() / "pack.zip";
  auto written = backup::write_guide_pack(*source.app, *source.state, pack.string(), ids);
  // The message is built before must runs, so the error is read only when there is one.
  must(written.ok(), written.ok() ? "" : written.error());
  Program target(new_folder());
  // The empty string means no image files here, only rows whose image path is NONE.
  target.add_guides(1000, 20, "");
  // The target is not reset between passes, so each one merges the same pack into what the last
  // left, and must still report 100 imported guides.
  for (auto _ : s) {
    auto merged = backup::merge_guides_from_archive(*target.app, *target.state, target.storage, pack, ids);
    must(merged.ok() && merged->imported_count == 100, merged.ok() ? "count" : merged.error());
  }
}
BENCHMARK(BM_MergeGuidePackOf100GuidesInto1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
