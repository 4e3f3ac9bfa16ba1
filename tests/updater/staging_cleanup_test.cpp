// What an update killed midway leaves beside the installation goes at the
// next start; a staging folder in use, and folders of other names, stay.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/update_package.h"
#include "updater/package_install.h"
#include "util/folder_claim.h"
#include "util/step_hook.h"

namespace tesmora::updater {
namespace {

namespace fs = std::filesystem;

TEST(UpdateStaging, OnlyUnclaimedStagingFoldersOfThisInstallationAreRemoved) {
  test::TempDir dir;
  const fs::path root = dir / "tesmora";
  fs::create_directories(root / "bin");
  fs::create_directories(root / "share" / "tesmora");
  std::ofstream(root / "bin" / "tesmora") << "program";
  std::ofstream(root / kInstallationMarker) << "";
  // Left by an install that was killed: unpacked files in a staging folder.
  fs::create_directories(dir / ".tesmora.update-Left01" / "bin");
  std::ofstream(dir / ".tesmora.update-Left01" / "bin" / "tesmora") << "half";
  // In use by a running install, and names that are not ours.
  auto running = make_claimed_folder(dir.path(), ".tesmora.update-");
  ASSERT_TRUE(running.ok()) << running.error();
  fs::create_directories(dir / ".other.update-Left02");
  fs::create_directories(dir / ".tesmora.update-toolong1");
  fs::create_directories(dir / "tesmora.update-Left03");

  auto installation = find_installation(root / "bin" / "tesmora");
  ASSERT_TRUE(installation.ok()) << installation.error();
  EXPECT_EQ(remove_abandoned_staging(*installation), 1u);
  EXPECT_FALSE(fs::exists(dir / ".tesmora.update-Left01"));
  EXPECT_TRUE(fs::is_directory(running->path));
  for (const char* kept : {".other.update-Left02", ".tesmora.update-toolong1", "tesmora.update-Left03", "tesmora"})
    EXPECT_TRUE(fs::is_directory(dir / kept)) << kept;
}

// An install ended as a crash ends it, after unpacking and after the swap:
// the installation is the old one or the new one, whole, and what the
// killed install left beside it goes at the next start.
TEST(UpdateStaging, AnInstallKilledMidwayLeavesOneWholeInstallationAndNothingBeside) {
  for (const char* at : {"update unpacked", "update swapped"}) {
    SCOPED_TRACE(at);
    test::TempDir dir;
    const fs::path root = dir / "tesmora";
    test::lay_out(root, test::installation_entries("program 1.0.0"));
    const fs::path package = dir / "package.tar.gz";
    test::write_package(package, test::installation_entries("program 9.9.9"));
    const auto old_files = test::snapshot(root);
    auto installation = find_installation(root / "bin" / "tesmora");
    ASSERT_TRUE(installation.ok()) << installation.error();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      set_step_hook([at](std::string_view step) {
        if (step == at) ::_exit(99);
      });
      (void)install_package(package, *installation);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 99) << status;
    // Left beside the installation, and gone after what a start does.
    EXPECT_GT(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    EXPECT_EQ(remove_abandoned_staging(*installation), 1u);
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(dir.path())) beside.push_back(entry.path().filename());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"package.tar.gz", "tesmora"}));
    const auto now = test::snapshot(root);
    if (std::string(at) == "update unpacked") {
      EXPECT_EQ(now, old_files);
    } else {
      EXPECT_NE(now.at("bin/tesmora").find("program 9.9.9"), std::string::npos) << now.at("bin/tesmora");
    }
  }
}

}  // namespace
}  // namespace tesmora::updater
