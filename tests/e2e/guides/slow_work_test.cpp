// Slow work and the rest of the program: many calls that wait on the
// network do not delay a quick one, and quitting does not wait for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "e2e/guides/cmd_session.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "util/read_file.h"

namespace tesmora::e2e {
namespace {

// Polls `ready` until it holds, with a generous bound so a broken run ends.
template <typename F>
bool eventually_true(F ready) {
  for (int i = 0; i < 6000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A manifest server that holds every request until released.
class HeldServer {
 public:
  HeldServer()
      : server_([this](const test::HttpRequest&) {
          std::unique_lock lock(mutex_);
          ++arrived_;
          changed_.notify_all();
          changed_.wait(lock, [this] { return released_; });
          return test::HttpResponse{200, "OK", {}, R"({"version":"1.0.0"})"};
        }) {}
  ~HeldServer() { release(); }

  std::string url() const { return server_.url("/manifest"); }
  void wait_for_arrivals(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrived_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool released_ = false;
  test::LoopbackHttpServer server_;  // last: its threads use the members above
};

TEST(SlowWork, SixtyFourWaitingFetchesDoNotDelayAQuickCall) {
  HeldServer server;
  CmdSession session("m-1", "host");
  std::vector<int> fetches;
  for (int i = 0; i < 64; ++i) fetches.push_back(session.send("fetch_updater_manifest", {{"url", server.url()}}));
  // All 64 are in flight at once: none waits for a free worker.
  server.wait_for_arrivals(64);
  EXPECT_TRUE(session.ok("get_projects", {{"libraryId", "local"}}).is_array());
  EXPECT_EQ(session.answered().size(), 1u) << "a fetch ended before the quick call";
  server.release();
  for (int id : fetches) EXPECT_EQ(session.await(id).ok, Json({{"version", "1.0.0"}}));
  EXPECT_EQ(session.finish(), 0);
}

TEST(SlowWork, QuittingDoesNotWaitForAFetchInFlight) {
  HeldServer server;
  CmdSession session("m-1", "host");
  const int fetch = session.send("fetch_updater_manifest", {{"url", server.url()}});
  server.wait_for_arrivals(1);
  EXPECT_EQ(session.ok("exit_application"), nullptr);
  // Ends while the server still holds the request; it would wait for the
  // fetch's answer otherwise.
  EXPECT_EQ(session.finish(), 0);
  session.drain();
  EXPECT_EQ(std::count(session.answered().begin(), session.answered().end(), fetch), 0);
}

// The browser processes whose command line names `folder`.
int processes_naming(const std::filesystem::path& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // read(2): a stream throws when the process ends during the read.
    const std::string cmdline = read_whole_file(entry.path() / "cmdline").value_or("");
    if (cmdline.find(folder.string()) != std::string::npos) ++count;
  }
  return count;
}

TEST(SlowWork, QuittingDuringAPdfExportLeavesNoBrowserAndNoFile) {
  test::TempDir tmp, out;
  CmdSession session("m-1", "host", {}, {"TMPDIR=" + tmp.path().string()});
  const std::string guide = session.ok("create_project", {{"title", "Quit"}})["id"];
  for (int i = 1; i <= 20; ++i) {
    session.ok("insert_empty_step", {{"projectId", guide}, {"orderIndex", i}, {"actionType", "step"}});
  }
  const int exported =
      session.send("export_project_to_pdf", {{"id", guide}, {"targetPath", (out / "Quit.pdf").string()}});
  // The quit comes while the browser runs.
  ASSERT_TRUE(eventually_true([&] { return processes_naming(tmp.path()) > 0; })) << "no browser started";
  EXPECT_EQ(session.ok("exit_application"), nullptr);
  EXPECT_EQ(session.finish(), 0);
  session.drain();
  EXPECT_EQ(std::count(session.answered().begin(), session.answered().end(), exported), 0);
  EXPECT_EQ(processes_naming(tmp.path()), 0);
  std::string left;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
    left += entry.path().filename().string() + " ";
  EXPECT_EQ(left, "") << "the browser profile is removed";
  EXPECT_TRUE(std::filesystem::is_empty(out.path())) << "no export file, whole or partial";
}

TEST(SlowWork, ASecondBackupWhileOneRunsIsRefused) {
  CmdSession session("m-1", "host");
  session.ok("get_storage_path");
  // A large file that does not compress keeps the first backup busy for a
  // second or more; the second call comes within milliseconds.
  std::string noise(96 * 1024 * 1024, '\0');
  uint32_t x = 2463534242u;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::ofstream(session.storage_dir() / "noise.bin", std::ios::binary) << noise;
  test::TempDir out;
  const int first = session.send("export_tesmora_backup", {{"destinationPath", (out / "a.zip").string()}});
  session.wait_for_event("backup_export_progress");
  EXPECT_EQ(session.error("export_tesmora_backup", {{"destinationPath", (out / "b.zip").string()}}),
            "A backup operation is already in progress.");
  EXPECT_EQ(session.await(first).ok, Json(nullptr));
  EXPECT_TRUE(std::filesystem::is_regular_file(out / "a.zip"));
  EXPECT_FALSE(std::filesystem::exists(out / "b.zip"));
  EXPECT_EQ(session.ok("export_tesmora_backup", {{"destinationPath", (out / "b.zip").string()}}), nullptr);
}

}  // namespace
}  // namespace tesmora::e2e
