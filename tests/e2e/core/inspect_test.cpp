// What an archive holds, as the page is told before it imports: through
// tesmora-cmd, for a full backup, a pack and damaged archives; nothing is
// left behind.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "seeded_guides.h"
#include "support/temp_dir.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// Both tests export a real archive under the environment's root in one tesmora-cmd run, then send
// inspect requests in a second run and compare the JSON answers or error texts by call number. The
// temporary directory guard is created between the two runs, so its final emptiness check is about
// inspecting and not about exporting.
TEST(InspectArchive, AFullBackupListsItsGuidesByTitleAndItsPresetNames) {
  CmdEnv env;
  // Seeding order is b, A, c and id order would give A, c, b, so the expected A, b, c can only
  // come from sorting by title.
  seed_guide(env, "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b", "b", {{"click", "One", 64, 64}, {"click", "Two", 0, 0}},
             "About b");
  seed_guide(env, "0b9d7c6e-5f4a-4b3c-9d2e-1f0a9b8c7d6e", "A", {});
  seed_guide(env, "1a2b3c4d-5e6f-4a0b-8c1d-2e3f4a5b6c7d", "c", {{"information", "Note", 0, 0}});
  const fs::path zip = env.root() / "full.zip";
  ASSERT_EQ(env.run({call(1, "export_tesmora_backup", {{"destinationPath", zip.string()}})}).ok(1), nullptr);

  OwnTmpdir tmp;
  // The spaces around the path must be trimmed for this call to succeed.
  auto r = env.run({call(1, "inspect_backup_archive", {{"zipPath", "  " + zip.string() + " "}})});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  const Json answer = r.ok(1);
  std::vector<std::string> keys;
  // Key order is part of the check: the expected list is not alphabetical, so it relies on Json
  // keeping insertion order.
  for (const auto& [key, value] : answer.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"archiveKind", "formatVersion", "exportedAtUnixSecs", "exporterAppSemver",
                                            "projects", "presetNames"}));
  EXPECT_EQ(answer["archiveKind"], "full_backup");
  EXPECT_EQ(answer["formatVersion"], 1);
  EXPECT_GT(answer["exportedAtUnixSecs"].get<int64_t>(), 1'700'000'000);
  EXPECT_EQ(answer["projects"],
            Json::parse(R"([{"id":"0b9d7c6e-5f4a-4b3c-9d2e-1f0a9b8c7d6e","title":"A","description":null,"stepCount":0},
                            {"id":"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b","title":"b","description":"About b","stepCount":2},
                            {"id":"1a2b3c4d-5e6f-4a0b-8c1d-2e3f4a5b6c7d","title":"c","description":null,"stepCount":1}])"));
  // No preset is seeded here, so the test only requires that some names come back.
  EXPECT_FALSE(answer["presetNames"].empty());
  EXPECT_TRUE(tmp.empty()) << "the unpacked archive is gone";
  EXPECT_TRUE(r.records_with("event").empty());
}

TEST(InspectArchive, RefusalsAndDamagedArchivesLeaveNothing) {
  CmdEnv env;
  ensure_storage(env);
  const fs::path zip = env.root() / "full.zip";
  ASSERT_EQ(env.run({call(1, "export_tesmora_backup", {{"destinationPath", zip.string()}})}).ok(1), nullptr);
  // One byte of the stored database changed: rewrite that entry.
  const fs::path damaged = env.root() / "damaged.zip";
  fs::copy_file(zip, damaged);
  {
    int code = 0;
    zip_t* z = zip_open(damaged.c_str(), 0, &code);
    ASSERT_NE(z, nullptr);
    zip_stat_t st;
    zip_stat(z, "storage/tesmora.db", 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen(z, "storage/tesmora.db", 0);
    zip_fread(f, bytes.data(), bytes.size());
    zip_fclose(f);
    // Flipping the lowest bit guarantees a different byte at the same length. libzip computes a
    // fresh CRC for the replaced entry, so the zip stays well formed and only the archive's own
    // integrity check can notice.
    bytes[100] ^= 1;
    // zip_source_buffer does not copy, and libzip reads the data only in zip_close, so the buffer
    // must live until then.
    static std::string held;
    held = bytes;
    zip_file_replace(z, zip_uint64_t(zip_name_locate(z, "storage/tesmora.db", 0)),
                     zip_source_buffer(z, held.data(), held.size(), 0), 0);
    ASSERT_EQ(zip_close(z), 0);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // command runs.
  std::ofstream(env.root() / "not-a-zip.zip") << "plain text";
  fs::create_directories(env.root() / "folder.zip");

  OwnTmpdir tmp;
  // All five calls share one run, so each refusal must also leave the process able to answer the
  // next.
  auto r = env.run({call(1, "inspect_backup_archive", {{"zipPath", " "}}),
                    call(2, "inspect_backup_archive", {{"zipPath", (env.root() / "folder.zip").string()}}),
                    call(3, "inspect_backup_archive", {{"zipPath", (env.root() / "missing.zip").string()}}),
                    call(4, "inspect_backup_archive", {{"zipPath", (env.root() / "not-a-zip.zip").string()}}),
                    call(5, "inspect_backup_archive", {{"zipPath", damaged.string()}})});
  // A lone space counts as empty once trimmed.
  EXPECT_EQ(r.error(1), "Path cannot be empty.");
  EXPECT_EQ(r.error(2), "Archive file does not exist or is unreadable.");
  EXPECT_EQ(r.error(3), "Archive file does not exist or is unreadable.");
  EXPECT_EQ(r.error(4), "invalid Zip archive: Not a zip archive");
  EXPECT_EQ(r.error(5), "Integrity check failed for storage/tesmora.db.");
  EXPECT_TRUE(tmp.empty());
}

}  // namespace
}  // namespace tesmora::e2e
