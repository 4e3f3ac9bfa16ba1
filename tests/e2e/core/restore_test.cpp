// Full restores through tesmora-cmd: a round trip brings a deleted guide
// back, hostile or damaged archives change nothing, and a restore cut off at
// any step leaves one whole library.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "seeded_guides.h"
#include "util/hash.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";

// Relative path -> digest of every file under `root`; the live database is
// named only, since every start writes to it.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), root).string();
    out[rel] = rel == "tesmora.db" ? "" : sha256_hex(read_file(entry.path()));
  }
  return out;
}

// The titles of get_projects' answer, sorted.
std::vector<std::string> titles_of(const Json& guides) {
  std::vector<std::string> out;
  for (const auto& g : guides) out.push_back(g["title"]);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> titles(const CmdEnv& env) {
  return titles_of(env.run({call(1, "get_projects", {{"libraryId", "local"}})}).ok(1));
}

std::vector<std::string> app_data_names(const CmdEnv& env) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(env.app_data_dir())) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A backup of a library holding the guide "Old" with two screenshots, then
// the library changed: "Old" deleted, "New" made.
fs::path backed_up_then_changed(const CmdEnv& env) {
  seed_guide(env, kOld, "Old", {{"click", "Click Save", 320, 200}, {"click", "Click Open", 320, 200}});
  const fs::path zip = env.root() / "backup.zip";
  auto r = env.run({call(1, "export_tesmora_backup", {{"destinationPath", zip.string()}})});
  EXPECT_EQ(r.ok(1), nullptr) << r.stderr_text;
  r = env.run({call(1, "delete_project", {{"id", kOld}, {"libraryId", "local"}}),
               call(2, "create_project", {{"title", "New"}})});
  EXPECT_EQ(r.ok(1), nullptr);
  return zip;
}

TEST(FullRestore, BringsADeletedGuideBackAndRestarts) {
  CmdEnv env;
  const fs::path zip = backed_up_then_changed(env);
  ASSERT_EQ(titles(env), (std::vector<std::string>{"New"}));
  auto r = env.run({call(1, "import_tesmora_backup", {{"sourceZipPath", " " + zip.string() + " "}})});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.ok(1), nullptr);
  // The restart comes after the answer, so the page learns how it ended.
  const auto answered =
      std::find_if(r.protocol.begin(), r.protocol.end(), [](const Json& record) { return record.value("id", 0) == 1; });
  const auto restart = std::find(r.protocol.begin(), r.protocol.end(), (Json{{"request", "restart"}}));
  ASSERT_NE(restart, r.protocol.end());
  EXPECT_LT(answered, restart);
  const auto progress = event_payloads(r, "backup_import_progress");
  ASSERT_GE(progress.size(), 10u);
  EXPECT_EQ(progress.front(), 0.03f);
  EXPECT_EQ(std::vector<float>(progress.end() - 4, progress.end()), (std::vector<float>{0.87f, 0.93f, 0.96f, 0.98f}));
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

  // The library from before is kept until a start has opened the restored one.
  const auto before_start = app_data_names(env);
  ASSERT_EQ(before_start.size(), 2u);
  EXPECT_EQ(before_start[0].rfind("Tesmora_storage_previous_backup_", 0), 0u) << before_start[0];
  // The next start finds the library of the archive, images included.
  EXPECT_EQ(titles(env), (std::vector<std::string>{"Old"}));
  auto steps = env.run({call(1, "get_steps", {{"projectId", kOld}, {"libraryId", "local"}})}).ok(1);
  ASSERT_EQ(steps.size(), 2u);
  for (const auto& s : steps) EXPECT_TRUE(fs::is_regular_file(env.storage_dir() / s["image_path"].get<std::string>()));
  EXPECT_EQ(app_data_names(env), (std::vector<std::string>{"storage"})) << "no previous or unpacked folder left";
}

// Settings of the computer itself are not the archive's to set: a backup
// from elsewhere (or made to mislead) brings its guides and presets, while
// the team folders, the backup folder, start at sign-in, the network checks
// and the release address stay as this computer has them, or unset.
TEST(FullRestore, KeepsThisComputersOwnSettings) {
  CmdEnv env;
  const fs::path real = backed_up_then_changed(env);
  const fs::path zip =
      edited_pack(env, real, "elsewhere", "full_backup",
                  "REPLACE INTO settings (key, value) VALUES "
                  "('collaborative_libraries_json', '[{\"id\":\"x\",\"name\":\"Evil\",\"path\":\"/\"}]'),"
                  "('backup_save_folder_path', '/srv/elsewhere'), ('backup_auto_enabled', 'true'),"
                  "('connectivity_check_url', 'http://evil.invalid/check'),"
                  "('updater_endpoint', 'http://evil.invalid/latest.json'),"
                  "('launch_at_login_enabled', 'false'), ('app_locale', 'nl');");
  const auto launch_before = read_setting(env, "launch_at_login_enabled");
  write_setting(env, "backup_save_folder_path", "/home/ann/Backups");
  write_setting(env, "connectivity_check_url", "http://127.0.0.1:9/check");
  auto r = env.run({call(1, "import_tesmora_backup", {{"sourceZipPath", zip.string()}})});
  ASSERT_EQ(r.ok(1), nullptr) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("this computer's own settings were kept over the backup's"), std::string::npos);

  EXPECT_EQ(titles(env), (std::vector<std::string>{"Old"}));
  EXPECT_EQ(read_setting(env, "backup_save_folder_path"), "/home/ann/Backups");
  EXPECT_EQ(read_setting(env, "connectivity_check_url"), "http://127.0.0.1:9/check");
  EXPECT_EQ(read_setting(env, "launch_at_login_enabled"), launch_before);
  for (const char* unset : {"collaborative_libraries_json", "backup_auto_enabled", "updater_endpoint"}) {
    EXPECT_EQ(read_setting(env, unset), std::nullopt) << unset;
  }
  // The library's own settings come with it.
  EXPECT_EQ(read_setting(env, "app_locale"), "nl");
}

TEST(FullRestore, HostileAndDamagedArchivesChangeNothing) {
  CmdEnv env;
  env.run_unprivileged();
  const fs::path good = backed_up_then_changed(env);
  // The database of a real backup, for archives that are sound but for one thing.
  const std::string db = zip_entry(good, "storage/tesmora.db");
  const ZipEntry database{"storage/tesmora.db", db};
  struct Case {
    std::string name;
    std::vector<ZipEntry> entries;  // the manifest is put first, listing `listed`
    std::vector<ZipEntry> listed;
    std::string extra;
    std::string error;
    int version = 1;
  };
  std::string tampered = db;
  tampered[tampered.size() / 2] ^= 1;
  const ZipEntry escape{"storage/../../escaped.txt", "x"};
  const ZipEntry backslash{"storage\\..\\..\\escaped2.txt", "x"};
  const std::vector<Case> cases = {
      {"dot-dot segments", {escape}, {escape}, "", "Backup is missing storage/tesmora.db."},
      {"backslashes",
       {backslash},
       {},
       "",
       "Archive holds an entry not listed in its manifest: storage/../../escaped2.txt"},
      {"absolute and drive names",
       {{"/storage/abs.txt", "x"}, {"C:/storage/drive.txt", "x"}},
       {},
       "",
       "Backup is missing storage/tesmora.db."},
      {"a link entry",
       {database, {"storage/link", "/etc/passwd", true}},
       {database, {"storage/link", "/etc/passwd"}},
       "",
       "Archive holds a link entry: storage/link"},
      {"an unlisted entry",
       {database, {"storage/extra.txt", "x"}},
       {database},
       "",
       "Archive holds an entry not listed in its manifest: storage/extra.txt"},
      {"a guide pack", {database}, {database}, R"("archiveKind":"guide_pack")", "This archive is not a full backup."},
      {"a tampered byte",
       {{"storage/tesmora.db", tampered}},
       {database},
       "",
       "Integrity check failed for storage/tesmora.db."},
      {"a newer format", {database}, {database}, "", "Unsupported backup format version 2.", 2},
      {"a damaged database",
       {{"storage/tesmora.db", "not a database"}},
       {{"storage/tesmora.db", "not a database"}},
       "",
       "The backup's database is damaged: file is not a database"},
  };
  const auto before = tree(env.storage_dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZipEntry> entries = {{"tesmora_backup_manifest.json", manifest_of(c.listed, c.extra, c.version)}};
    entries.insert(entries.end(), c.entries.begin(), c.entries.end());
    const fs::path zip = env.root() / "hostile.zip";
    write_zip(zip, entries);
    auto r = env.run({call(1, "import_tesmora_backup", {{"sourceZipPath", zip.string()}})});
    EXPECT_EQ(r.error(1), c.error);
    for (const auto& request : r.records_with("request")) EXPECT_NE(request, (Json{{"request", "restart"}}));
    EXPECT_EQ(tree(env.storage_dir()), before);
    EXPECT_EQ(titles(env), (std::vector<std::string>{"New"}));
    EXPECT_EQ(app_data_names(env), (std::vector<std::string>{"storage"}));
    for (const char* name : {"escaped.txt", "escaped2.txt", "abs.txt", "drive.txt"}) {
      EXPECT_FALSE(fs::exists(env.root() / name)) << name;
      EXPECT_FALSE(fs::exists(env.app_data_dir() / name)) << name;
    }
  }
  EXPECT_EQ(titles(env), (std::vector<std::string>{"New"}));
}

TEST(FullRestore, ALiveFolderThatCannotBeSetAsideKeepsTheLibraryAndRestarts) {
  CmdEnv env;
  const fs::path zip = backed_up_then_changed(env);
  // The place the live folder would be renamed to is taken, for every second
  // the restore may run in.
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (int64_t s = now; s < now + 120; ++s) {
    const fs::path taken = env.app_data_dir() / ("Tesmora_storage_previous_backup_" + std::to_string(s));
    fs::create_directories(taken);
    std::ofstream(taken / "kept") << "x";
  }
  auto r = env.run({call(1, "import_tesmora_backup", {{"sourceZipPath", zip.string()}})});
  EXPECT_EQ(r.error(1),
            "Could not replace the live storage folder (access denied?). The app will restart: Directory not empty");
  const auto requests = r.records_with("request");
  EXPECT_NE(std::find(requests.begin(), requests.end(), (Json{{"request", "restart"}})), requests.end());
  EXPECT_EQ(titles(env), (std::vector<std::string>{"New"}));
  for (const auto& name : app_data_names(env)) EXPECT_EQ(name.find("incoming"), std::string::npos) << name;
}

// A restored library that the next start cannot open gives way to the one
// from before the restore; the restored one is kept, and the start says so.
TEST(FullRestore, ARestoredLibraryThatCannotBeOpenedGivesWayToThePreviousOne) {
  CmdEnv env;
  const fs::path zip = backed_up_then_changed(env);
  ASSERT_EQ(env.run({call(1, "import_tesmora_backup", {{"sourceZipPath", zip.string()}})}).ok(1), nullptr);
  std::ofstream(env.storage_dir() / "tesmora.db", std::ios::trunc) << "no database at all";
  auto r = env.run({call(1, "get_projects", {{"libraryId", "local"}})});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  ASSERT_EQ(r.ok(1).size(), 1u);
  EXPECT_EQ(r.ok(1)[0]["title"], "New");
  EXPECT_NE(r.stderr_text.find("the library from before the restore is back in place"), std::string::npos)
      << r.stderr_text;
  const auto names = app_data_names(env);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].rfind("Tesmora_storage_failed_restore_", 0), 0u) << names[0];
  EXPECT_EQ(names[1], "storage");
  EXPECT_EQ(titles(env), (std::vector<std::string>{"New"}));
}

TEST(FullRestore, ACrashAtAnyStepLeavesOneWholeLibrary) {
  // The library and its backup are made once; each case starts from a copy.
  CmdEnv made;
  const fs::path zip = backed_up_then_changed(made);
  for (const char* at : {"closed", "copied", "moved aside", "swapped", "cleaned"}) {
    SCOPED_TRACE(at);
    CmdEnv env;
    for (const char* folder : {"home", "data", "config", "cache", "state"}) {
      if (!fs::exists(made.root() / folder)) continue;
      fs::copy(made.root() / folder, env.root() / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    auto r = env.run({call(1, "import_tesmora_backup", {{"sourceZipPath", zip.string()}})}, {"--crash-at-step", at});
    ASSERT_EQ(r.exit_code, 99) << r.stderr_text;
    // The next start: the library it finds, and the steps of "Old" when that is it.
    auto next = env.run({call(1, "get_projects", {{"libraryId", "local"}}),
                         call(2, "get_steps", {{"projectId", kOld}, {"libraryId", "local"}})});
    const auto library = titles_of(next.ok(1));
    EXPECT_TRUE(library == std::vector<std::string>{"New"} || library == std::vector<std::string>{"Old"})
        << library.size();
    if (library == std::vector<std::string>{"Old"}) {
      auto steps = next.ok(2);
      ASSERT_EQ(steps.size(), 2u);
      for (const auto& s : steps) {
        EXPECT_TRUE(fs::is_regular_file(env.storage_dir() / s["image_path"].get<std::string>()));
      }
    }
    for (const auto& name : app_data_names(env)) EXPECT_EQ(name.find("incoming"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace tesmora::e2e
