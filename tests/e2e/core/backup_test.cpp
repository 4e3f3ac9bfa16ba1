// Full backups through tesmora-cmd: what the archive holds, how it is
// written, the progress the page sees, and the previous archive kept whole
// when a backup fails.

#include <gtest/gtest.h>
#include <zip.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "file_size_limit.h"
#include "seeded_guides.h"
#include "util/hash.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// Checks one archive from several sides: the manifest, the entries read back from the zip, the
// storage folder on disk and a zipinfo listing. Three of the four seeded steps carry non-zero
// sizes and one has 0, 0, which is why three project PNG files are expected further down.
TEST(FullBackup, HoldsEveryStorageFileWithItsDigestAsTheFormatSays) {
  CmdEnv env;
  seed_guide(env, "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b", "First",
             {{"click", "Click Save", 320, 200}, {"click", "Click Open", 320, 200}});
  seed_guide(env, "0b9d7c6e-5f4a-4b3c-9d2e-1f0a9b8c7d6e", "Second",
             {{"click", "Click Close", 160, 100}, {"information", "Note", 0, 0}});
  const fs::path zip = env.root() / "new folder" / "backup.zip";
  // The path is padded with blanks and a newline, yet the archive is looked up under the bare
  // path, so the command has to trim it. It must also create "new folder", which nothing here
  // makes.
  auto r = env.run({call(1, "export_tesmora_backup", {{"destinationPath", "  " + zip.string() + "\n"}})});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.ok(1), nullptr);
  // This is a second start of the driver, so the time of success must have been stored on disk by
  // the first.
  const Json prefs = env.run({call(1, "get_backup_prefs")}).ok(1);
  ASSERT_TRUE(prefs.contains("lastSuccessUnixSecs")) << prefs.dump();
  EXPECT_GT(prefs["lastSuccessUnixSecs"].get<int64_t>(), 1'700'000'000);

  const auto entries = zip_entries(zip);
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, "tesmora_backup_manifest.json");
  const Json manifest = Json::parse(entries[0].second);
  EXPECT_EQ(manifest["formatVersion"], 1);
  EXPECT_EQ(manifest["archiveKind"], "full_backup");
  EXPECT_EQ(manifest["collaborationVersion"], nullptr);
  // Every file of the storage folder but the live database and its journal
  // files, in byte order, each with the digest of its bytes.
  std::vector<std::string> expected;
  // tesmora.db itself passes the filter below and belongs in the list; only names ending in -wal,
  // -shm or -journal are dropped.
  for (const auto& entry : fs::recursive_directory_iterator(env.storage_dir())) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), env.storage_dir()).string();
    if (rel.ends_with("-wal") || rel.ends_with("-shm") || rel.ends_with("-journal")) continue;
    expected.push_back("storage/" + rel);
  }
  // A directory walk has no promised order, while the manifest is compared index by index.
  std::sort(expected.begin(), expected.end());
  // Both sizes are asserted because the loop below indexes all three lists together. The manifest
  // leads the archive, so manifest entry i is archive entry i + 1.
  ASSERT_EQ(manifest["entries"].size(), expected.size());
  ASSERT_EQ(entries.size(), expected.size() + 1);
  int images = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Json& listed = manifest["entries"][i];
    EXPECT_EQ(listed["path"], expected[i]);
    EXPECT_EQ(entries[i + 1].first, expected[i]);
    EXPECT_EQ(listed["sha256_hex"], sha256_hex(entries[i + 1].second)) << expected[i];
    // The database's bytes are not compared with the live file; its digest above is still checked
    // against the archived bytes. "storage/" is 8 characters, so substr(8) turns
    // "storage/branding/a.png" into "branding/a.png".
    if (expected[i] != "storage/tesmora.db") {
      EXPECT_EQ(entries[i + 1].second, read_file(env.storage_dir() / expected[i].substr(8))) << expected[i];
    }
    if (expected[i].ends_with(".png") && expected[i].starts_with("storage/projects/")) ++images;
  }
  EXPECT_EQ(images, 3);

  // As a zip listing shows them: regular files 644, deflated, 1980-01-01.
  std::string listing;
  ASSERT_EQ(run_program({"zipinfo", zip.string()}, &listing), 0);
  int lines = 0;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    // zipinfo also prints header and summary lines; rows of regular files start with "-".
    if (!line.starts_with("-")) continue;
    ++lines;
    EXPECT_EQ(line.rfind("-rw-r--r--", 0), 0u) << line;
    EXPECT_NE(line.find(" unx "), std::string::npos) << line;
    EXPECT_NE(line.find(" defN 80-Jan-01 00:00 "), std::string::npos) << line;
  }
  // Without this count, a listing with no matching rows would pass the loop unnoticed.
  EXPECT_EQ(lines, static_cast<int>(entries.size()));
}

TEST(FullBackup, ProgressRisesAsThePartSaysAndEndsAt098) {
  CmdEnv env;
  const fs::path zip = env.root() / "b.zip";
  auto r = env.run({call(1, "export_tesmora_backup", {{"destinationPath", zip.string()}})});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  ASSERT_EQ(r.ok(1), nullptr);
  const auto entries = zip_entries(zip);
  const std::size_t n = entries.size() - 1;
  std::vector<float> expected = {0.04f, 0.20f, 0.26f, 0.28f};
  // With n = 2 files this gives 0.41 and 0.56, so a value near 0.56 comes twice in a row.
  for (std::size_t k = 1; k <= n; ++k) expected.push_back(0.26f + 0.30f * float(k) / float(n));
  expected.push_back(0.56f);
  // The manifest counts here too, hence n + 1 steps: for n = 2 about 0.70, 0.83 and 0.97. The cap
  // keeps float rounding from passing 0.97.
  for (std::size_t k = 1; k <= n + 1; ++k) expected.push_back(std::min(0.56f + 0.41f * float(k) / float(n + 1), 0.97f));
  expected.push_back(0.98f);
  EXPECT_EQ(event_payloads(r, "backup_export_progress"), expected);
}

TEST(FullBackup, RefusalsAndTheMachinesFileName) {
  CmdEnv env;
  auto r = env.run(
      {call(1, "export_tesmora_backup", {{"destinationPath", " \t "}}),
       call(2, "export_tesmora_backup", {{"destinationPath", "/"}}), call(3, "export_tesmora_backup", Json::object()),
       call(4, "get_default_backup_zip_filename"), call(5, "get_backup_prefs")},
      {"--machine-id", "m-1", "--host-name", "Ann's:PC/2"});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.error(1), "Path cannot be empty.");
  EXPECT_EQ(r.error(2), "Invalid ZIP path.");
  EXPECT_EQ(r.error(3), "invalid args `destinationPath` for command `export_tesmora_backup`: missing required key");
  // The apostrophe stays, while ":" and "/" each become "_".
  EXPECT_EQ(r.ok(4), "Tesmora_backup_Ann's_PC_2 [m-1].zip");
  // The object is compared whole, so a lastSuccessUnixSecs key left by one of the refused exports
  // would fail here.
  EXPECT_EQ(r.ok(5), (Json{{"saveFolderPath", nullptr},
                           {"autoBackupEnabled", false},
                           {"idleBackupMinGapSecs", 900},
                           {"idleBackupMinBackgroundSecs", 180}}));
  EXPECT_TRUE(event_payloads(r, "backup_export_progress").empty());
}

TEST(FullBackup, ABackupIntoTheStorageFolderDoesNotHoldThePreviousOne) {
  CmdEnv env;
  ensure_storage(env);
  const fs::path zip = env.storage_dir() / "backups" / "b.zip";
  // Only the second round can show the fault, since the first round's archive then already lies
  // inside the folder being backed up.
  for (int round = 0; round < 2; ++round) {
    auto r = env.run({call(1, "export_tesmora_backup", {{"destinationPath", zip.string()}})});
    ASSERT_EQ(r.ok(1), nullptr) << r.stderr_text;
  }
  for (const auto& [name, bytes] : zip_entries(zip)) EXPECT_EQ(name.find("backups/"), std::string::npos) << name;
}

TEST(FullBackup, ABackupCutOffMidWriteLeavesThePreviousArchiveByteForByte) {
  CmdEnv env;
  ensure_storage(env);
  // Bytes that do not compress, so the archive outgrows the limit below.
  std::ofstream(env.storage_dir() / "branding" / "noise.bin", std::ios::binary) << incompressible_bytes(400 * 1024);
  const fs::path zip = env.root() / "b.zip";
  auto first = env.run({call(1, "export_tesmora_backup", {{"destinationPath", zip.string()}})});
  ASSERT_EQ(first.ok(1), nullptr) << first.stderr_text;
  const std::string previous = read_file(zip);
  // Proves that the archive exceeds the 256 KiB limit set below; otherwise the second backup could
  // simply succeed.
  ASSERT_GT(previous.size(), 300u * 1024);
  CmdResult cut;
  {
    FileSizeLimit limit(256 * 1024);  // the archive is larger; the database and the snapshot are not
    cut = env.run({call(1, "export_tesmora_backup", {{"destinationPath", zip.string()}})});
  }
  // CmdEnv::run reports death by a signal as 128 plus its number, so this shows the driver was
  // killed while writing and had no chance to clean up.
  ASSERT_EQ(cut.exit_code, 128 + SIGXFSZ) << "the write was to be cut off\n" << cut.stderr_text;
  // Compared inside EXPECT_TRUE so that a failure does not print both archives.
  EXPECT_TRUE(read_file(zip) == previous);
}

}  // namespace
}  // namespace tesmora::e2e
