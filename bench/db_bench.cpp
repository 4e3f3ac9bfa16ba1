// Storage benchmarks on real database files in a temporary folder.
//
// The schema has no index on steps.project_id, so the step count of every
// guide in list_projects and every load_steps scan the whole steps table.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "db/pool_open.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"
#include "util/id.h"
#include "util/time.h"

namespace {

namespace fs = std::filesystem;
using namespace tesmora;
using namespace tesmora::db;

// Times the guide list, the loading of one guide's steps and the insertion of single steps, with a
// hand-written query as a yardstick for the list. Each database is filled by a constructor and
// kept in a function-local static, so seeding happens once and outside the timing loops. The
// reading benchmarks share the large database, while inserts go to one of their own. Setup
// failures in the constructor abort; a wrong result in a timed loop marks that benchmark as
// failed.
class SystemClock final : public platform::Clock {
 public:
  Timestamp now() const override { return std::chrono::system_clock::now(); }
};

// A folder of its own for each database, removed at exit.
class BenchDir {
 public:
  // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own buffer,
  // and path_ is set only afterwards.
  BenchDir() {
    std::string tmpl = (fs::temp_directory_path() / "tesmora-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  // The error_code overload reports a failed removal instead of throwing, which in a destructor
  // would end the process.
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void must(const Status& status) {
  if (!status.ok()) {
    std::fprintf(stderr, "bench setup failed: %s\n", status.error().c_str());
    std::abort();
  }
}

// `guides` guides of `steps` steps each, with ids and texts the size the
// program writes; the guide "big" gets `big_steps` more.
struct Library {
  // dir must stay ahead of pool: members are destroyed in reverse, so the pool goes first and the
  // folder holding its file after it.
  BenchDir dir;
  Pool pool;

  Library(int guides, int steps, int big_steps) {
    auto opened = open_local_pool(dir.path() / "tesmora.db");
    must(opened.ok() ? Status() : Status(opened.release_error()));
    pool = *opened;
    auto lease = pool.acquire();
    must(lease.ok() ? Status() : Status(err(lease.error())));
    Connection& conn = **lease;
    // One transaction for everything: committed one by one, the 1,001 guides and 50,500 steps of
    // the large library would take 51,501 commits.
    must(conn.exec("BEGIN"));
    {
      auto guide = conn.prepare(
          "INSERT INTO projects (id, title, created_at, updated_at, theme_id, is_synced, author_name, "
          "author_machine_id, last_author, last_machine_id, collaboration_version) "
          "VALUES (?, ?, ?, ?, 'default', 0, 'Ann', 'machine', 'Ann', 'machine', 1)");
      must(guide.ok() ? Status() : Status(err(guide.error())));
      auto step = conn.prepare(
          "INSERT INTO steps (id, project_id, order_index, action_type, instruction_raw, window_title, "
          "process_name, image_path, click_x, click_y, is_masked) "
          "VALUES (?, ?, ?, 'click', 'Click the \"Save\" button', 'Document - Editor', 'editor.exe', ?, 640, 360, 0)");
      must(step.ok() ? Status() : Status(err(step.error())));
      auto add = [&](const std::string& id, int count, int n) {
        // Guides are one second apart, so sorting by updated_at meets no ties; with 1,000 guides n
        // runs from 0 to 999 and "big" gets 1,000.
        Timestamp t = from_unix_seconds(1'700'000'000 + n);
        must(guide->bind_all(id, "Guide " + id, t, t));
        must(guide->run());
        guide->reset();
        for (int i = 1; i <= count; ++i) {
          // Only the path is stored; no picture file is made for it.
          must(step->bind_all(new_uuid_v4(), id, i, "projects/" + id + "/images/" + new_uuid_v4() + ".png"));
          must(step->run());
          step->reset();
        }
      };
      for (int g = 0; g < guides; ++g) add(new_uuid_v4(), steps, g);
      if (big_steps > 0) add("big", big_steps, guides);
    }
    must(conn.exec("COMMIT"));
  }
};

Library& big_library() {
  static Library library(1000, 50, 500);
  return library;
}

void BM_ListProjects_1000x50(benchmark::State& state) {
  Library& lib = big_library();
  for (auto _ : state) {
    auto list = list_projects(lib.pool);
    if (!list.ok() || list->size() != 1001) state.SkipWithError("list_projects failed");
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * 1001);
}
BENCHMARK(BM_ListProjects_1000x50)->Unit(benchmark::kMillisecond);

// For comparison: the guide list with one correlated count per guide, each of
// which scans all 50,500 steps.
void BM_CorrelatedStepCounts_1000x50(benchmark::State& state) {
  Library& lib = big_library();
  for (auto _ : state) {
    auto lease = lib.pool.acquire();
    auto stmt = (**lease).prepare(
        "SELECT p.*, (SELECT COUNT(*) FROM steps s WHERE s.project_id = p.id) as step_count "
        "FROM projects p ORDER BY p.updated_at DESC");
    // Stepping through the rows makes SQLite work out their counts. An error ends the loop just as
    // the last row does, and the total then tells the two apart.
    int rows = 0;
    while (stmt.ok() && stmt->step().value_or(false)) ++rows;
    if (rows != 1001) state.SkipWithError("query failed");
  }
  state.SetItemsProcessed(state.iterations() * 1001);
}
// One pass visits 1,001 x 50,500 = 50,550,500 step rows, so the iteration count is held at one.
BENCHMARK(BM_CorrelatedStepCounts_1000x50)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 500-step guide alone in its database, and among 50,000 other steps.
void BM_LoadSteps_500(benchmark::State& state) {
  static Library alone(0, 0, 500);
  // Both databases hold a guide with the id "big" and 500 steps, so the two arguments differ in
  // the other rows around it.
  Library& lib = state.range(0) ? big_library() : alone;
  for (auto _ : state) {
    auto steps = load_steps(lib.pool, "big");
    if (!steps.ok() || steps->size() != 500) state.SkipWithError("load_steps failed");
    benchmark::DoNotOptimize(steps);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_LoadSteps_500)->ArgName("among_50k")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One transaction with its commit per step, as a recording writes them.
void BM_InsertStep(benchmark::State& state) {
  static Library lib(0, 0, 0);
  // The benchmark library may call this function several times while it settles the iteration
  // count. The static puts the guide row in once; steps from earlier calls stay in the table.
  static bool seeded = [] {
    auto lease = lib.pool.acquire();
    return lease.ok() &&
           (**lease).exec("INSERT INTO projects (id, title, collaboration_version) VALUES ('g', 'G', 0)").ok();
  }();
  if (!seeded) state.SkipWithError("seed failed");
  SystemClock clock;
  Step step;
  step.project_id = "g";
  step.action_type = "click";
  step.instruction_raw = "Click the \"Save\" button";
  step.image_path = "projects/g/images/x.png";
  step.click_x = 640;
  step.click_y = 360;
  int order = 0;
  for (auto _ : state) {
    step.id = new_uuid_v4();
    step.order_index = ++order;
    auto inserted = insert_step(lib.pool, step, std::string("Ann"), std::string("machine"), std::nullopt, {}, clock);
    if (!inserted.ok()) state.SkipWithError(inserted.error().c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertStep)->Unit(benchmark::kMicrosecond);

}  // namespace
