// Folders of ours that killed runs left: removed at the next start, while
// the folders of running programs, other names, links and files stay.

#include "util/folder_claim.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"
#include "util/temp_folder.h"

namespace tesmora {
namespace {

namespace fs = std::filesystem;

TEST(FolderClaim, NamesOfOurTemporaryFolders) {
  struct Row {
    const char* name;
    bool ours;
  };
  const Row rows[] = {{"tesmora-backup-a1B2c3", true},
                      {"tesmora-chromium-Zz9Yy8", true},
                      {"tesmora-update-000000", true},
                      {"tesmora-backup-a1B2c", false},
                      {"tesmora-backup-a1B2c3d", false},
                      {"tesmora-Backup-a1B2c3", false},
                      {"tesmora-test-a1B2c3", false},
                      {"Tesmora_storage_previous_backup_1", false},
                      {"tesmora-backup-a1.2c3", false},
                      {".tesmora-backup-a1B2c3", false},
                      {"notes", false}};
  for (const auto& row : rows) EXPECT_EQ(is_our_temporary_folder_name(row.name), row.ours) << row.name;
}

// The temporary folder of a live process (a forked child holding one), of
// this process, and what a killed child left; a link and a file under our
// names, and a folder of another name.
TEST(FolderClaim, OnlyFoldersThatNoLiveProcessClaimsAreRemoved) {
  test::TempDir dir;
  const char* old = std::getenv("TMPDIR");
  const std::string kept_tmpdir = old ? old : "";
  ::setenv("TMPDIR", dir.path().c_str(), 1);

  auto ours = TempFolder::create("tesmora-backup-");
  ASSERT_TRUE(ours.ok());
  fs::create_directories(dir / "tesmora-archive-Left01" / "storage");
  std::ofstream(dir / "tesmora-archive-Left01" / "storage" / "tesmora.db") << "left by a killed run";
  fs::create_directories(dir / "notes-of-mine");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "tesmora-restore-Link01");
  std::ofstream(dir / "tesmora-update-File01") << "a file";

  // A child that holds a temporary folder until told to end, then one that
  // is killed while it holds one.
  auto child_with_folder = [&](int& to_child) {
    int ready[2], go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      {
        auto held = TempFolder::create("tesmora-guidepack-");
        char c = held.ok() ? 'y' : 'n';
        (void)::write(ready[1], &c, 1);
        (void)::read(go[0], &c, 1);
      }
      ::_exit(0);
    }
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    to_child = go[1];
    return pid;
  };
  int live_go = -1, killed_go = -1;
  const pid_t live = child_with_folder(live_go);
  const pid_t killed = child_with_folder(killed_go);
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);

  auto count = [&] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().starts_with("tesmora-guidepack-")) ++n;
    return n;
  };
  ASSERT_EQ(count(), 2u);
  EXPECT_EQ(TempFolder::remove_abandoned(), 2u);  // the killed child's and the one left before
  EXPECT_EQ(count(), 1u);
  EXPECT_TRUE(fs::is_directory(ours->path()));
  EXPECT_FALSE(fs::exists(dir / "tesmora-archive-Left01"));
  EXPECT_TRUE(fs::is_symlink(dir / "tesmora-restore-Link01"));
  EXPECT_TRUE(fs::is_directory(dir / "elsewhere"));
  EXPECT_TRUE(fs::is_regular_file(dir / "tesmora-update-File01"));
  EXPECT_TRUE(fs::is_directory(dir / "notes-of-mine"));

  // The live child ends as it should: its folder goes with it.
  (void)::write(live_go, "x", 1);
  ::waitpid(live, nullptr, 0);
  ::close(live_go);
  ::close(killed_go);
  EXPECT_EQ(count(), 0u);

  if (old)
    ::setenv("TMPDIR", kept_tmpdir.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace tesmora
