// Full backup and restore of a storage folder of 200 screenshots (1920 x
// 1080, as the recorder writes them) and a 50 MB database, each beside the
// reference tool doing the same file work: `zip -r -6` of the folder, and
// `unzip` of the archive.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backup/archive_reader.h"
#include "backup/full_backup.h"
#include "backup/full_restore.h"
#include "core/app.h"
#include "core/recorder_shared.h"
#include "core/state.h"
#include "db/pool_open.h"
#include "platform/linux/system_clock.h"
#include "platform/testing/headless_shell.h"
#include "recorded_png.h"
#include "util/temp_folder.h"

// Times the program's backup and restore work beside child processes doing similar work on the
// same data. A function-local static builds the screenshots, database and app once, before the
// first timing loop that needs them. The backup leaves out.zip beside the storage folder; the
// restore and unzip benchmarks read it, or make it first if it is absent. A failed check aborts
// the process, even inside a timed loop.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tesmora;

void must(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "bench setup failed: %s\n", what.c_str());
    std::abort();
  }
}

// Waits for the child, so a timed call covers its whole run. Returns its exit code, or -1 when it
// could not be started or a signal ended it.
int run(std::vector<std::string> args, const fs::path& cwd) {
  // The pointers reach into the strings of args, which live until this function returns; exec
  // needs the list closed by a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Only the child changes folder: the relative name "storage" given to zip resolves there, and
  // the benchmark's own working folder stays put.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TempFolder new_folder() {
  auto folder = TempFolder::create("tesmora-backup-bench-");
  must(folder.ok(), "temporary folder");
  return std::move(*folder);
}

// The storage folder and a program around it, made once.
struct Library {
  // Members are built in this order and destroyed in reverse: storage needs dir, and shell, passed
  // to the app, outlives it; dir goes last.
  TempFolder dir = new_folder();
  fs::path storage = dir.path() / "storage";
  platform::testing::HeadlessShell shell;
  std::unique_ptr<core::App> app;
  std::shared_ptr<core::AppState> state;

  Library() {
    fs::create_directories(storage / "projects" / "guide" / "images");
    std::mt19937 noise(7);
    for (int i = 0; i < 200; ++i) {
      // A window-like screenshot: flat areas, text-like rows, a gradient.
      tesmora::RgbaImage shot(1920, 1080, 255);
      for (uint32_t y = 0; y < shot.height; ++y) {
        for (uint32_t x = 0; x < shot.width; ++x) {
          // Text bands are 18 rows high, one in three, cut into 7-pixel blocks with every fifth
          // left blank; i shifts the gaps. For i = 0 and y = 0, x = 301 gives 43 % 5 = 3, text,
          // while x = 315 gives 45 % 5 = 0, a gap.
          const bool text = (y / 18) % 3 == 0 && (x / 7 + i) % 5 != 0 && x > 300 && x < 1600;
          // Text takes 40 to 69; the background falls from 230 at the top to 177 at y = 1079, so
          // adding up to 6 for green still fits a byte.
          const uint8_t v = text ? static_cast<uint8_t>(40 + noise() % 30) : static_cast<uint8_t>(230 - y / 20);
          shot.set(x, y, {v, static_cast<uint8_t>(v + i % 7), static_cast<uint8_t>(x / 8), 255});
        }
      }
      std::ofstream(storage / "projects" / "guide" / "images" / (std::to_string(i) + ".png"), std::ios::binary)
          << recorded_png(shot);
    }
    auto pool = db::open_local_pool(storage / "tesmora.db");
    must(pool.ok(), "database");
    {
      auto lease = pool->acquire();
      // 50 MB of incompressible rows in a table of the program's own (a
      // backup holds only the tables it makes).
      must(lease.ok(), "database");
      // The random functions run again for each row, so one prepared statement gives fresh keys
      // and blobs: 50 x 1,048,576 = 52,428,800 bytes.
      auto stmt = (*lease)->prepare(
          "INSERT INTO settings (key, value) VALUES ('bench_filler_' || hex(randomblob(8)), randomblob(1048576))");
      for (int i = 0; i < 50; ++i) {
        stmt->reset();
        must(stmt->step().ok(), "filler row");
      }
    }
    platform::Services services;
    services.clock = platform::linux_backend::make_system_clock();
    app = std::make_unique<core::App>(shell, std::move(services));
    core::AppStateInit init;
    init.local_pool = *pool;
    init.recorder = std::make_shared<recorder::RecorderShared>();
    state = std::make_shared<core::AppState>(std::move(init));
  }
};

Library& library() {
  static Library instance;
  return instance;
}

void BM_FullBackup200ScreenshotsAnd50MBDatabase(benchmark::State& s) {
  Library& lib = library();
  const fs::path out = lib.dir.path() / "out.zip";
  for (auto _ : s) {
    auto done = backup::run_full_backup(*lib.app, *lib.state, {lib.storage, out, "1.0.0", nullptr});
    must(done.ok(), done.ok() ? "" : done.error());
  }
  s.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
}
BENCHMARK(BM_FullBackup200ScreenshotsAnd50MBDatabase)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ZipR6OfTheSameFolder(benchmark::State& s) {
  Library& lib = library();
  for (auto _ : s) {
    // zip updates an archive that already exists, so the old one is removed for each iteration to
    // compress the whole folder; the removal is timed too.
    fs::remove(lib.dir.path() / "reference.zip");
    must(run({"zip", "-r", "-6", "-q", (lib.dir.path() / "reference.zip").string(), "storage"}, lib.dir.path()) == 0,
         "zip");
  }
}
// Wall time, because zip's work happens in a child process, outside this process's own CPU time.
BENCHMARK(BM_ZipR6OfTheSameFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The restore's file work: unpack, verify, check the database, copy into a
// new storage folder.
void BM_RestoreFileWork(benchmark::State& s) {
  Library& lib = library();
  const fs::path archive = lib.dir.path() / "out.zip";
  // Needed when the backup benchmark has not run, for instance under a name filter; it stays
  // outside the timing loop.
  if (!fs::exists(archive))
    must(backup::run_full_backup(*lib.app, *lib.state, {lib.storage, archive, "1.0.0", nullptr}).ok(), "backup");
  for (auto _ : s) {
    auto staging = TempFolder::create("tesmora-restore-bench-");
    auto staged = backup::prepare_restore_staging(archive, staging->path(), nullptr);
    must(staged.ok(), staged.ok() ? "" : staged.error());
    must(backup::copy_staged_tree(*staged, lib.dir.path() / "restored", nullptr, 0, 0).ok(), "copy");
  }
}
BENCHMARK(BM_RestoreFileWork)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_UnzipOfTheSameArchive(benchmark::State& s) {
  Library& lib = library();
  const fs::path archive = lib.dir.path() / "out.zip";
  if (!fs::exists(archive))
    must(backup::run_full_backup(*lib.app, *lib.state, {lib.storage, archive, "1.0.0", nullptr}).ok(), "backup");
  for (auto _ : s) {
    // Makes each iteration create its files anew instead of overwriting the last ones; -o keeps
    // unzip from stopping to ask.
    fs::remove_all(lib.dir.path() / "unzipped");
    must(
        run({"unzip", "-q", "-o", archive.string(), "-d", (lib.dir.path() / "unzipped").string()}, lib.dir.path()) == 0,
        "unzip");
  }
}
BENCHMARK(BM_UnzipOfTheSameArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
