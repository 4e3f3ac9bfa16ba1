// What an update killed midway leaves beside the installation goes at the
// next start; a staging folder in use, and folders of other names, stay.

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "updater/package_install.h"
#include "util/folder_claim.h"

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

}  // namespace
}  // namespace tesmora::updater
