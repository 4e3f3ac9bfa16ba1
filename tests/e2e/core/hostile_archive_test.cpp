// Archives whose database brings behaviour (views, triggers), objects of
// its own, or a migration record the program cannot open, and archives that
// would cost without end: looking inside, merging and restoring each refuse
// with their text before anything reads the archive's rows, and the library
// stays as it was. The driver runs as an unprivileged user throughout, one
// run for each table of cases, on one library made once.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calls_in_order.h"
#include "seeded_guides.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kGuide = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";

uint32_t le32(const std::string& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}
uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
void put32(std::string& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void put16(std::string& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xff);
  b[at + 1] = static_cast<char>(v >> 8);
}

// The zip file with the central record of its last entry repeated under
// the names given (each as long as the entry's own): records that all
// point at the same bytes.
std::string with_records_sharing_bytes(std::string zip, const std::vector<std::string>& names) {
  const std::size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
  const uint32_t cd_size = le32(zip, eocd + 12), cd_offset = le32(zip, eocd + 16);
  std::string cd = zip.substr(cd_offset, cd_size);
  // The last record of the central directory.
  std::size_t last = 0;
  for (std::size_t at = 0; at < cd.size(); at += 46 + le16(cd, at + 28) + le16(cd, at + 30) + le16(cd, at + 32))
    last = at;
  const std::size_t name_length = le16(cd, last + 28);
  const std::string record = cd.substr(last);
  for (const auto& name : names) {
    std::string copy = record;
    copy.replace(46, name_length, name.substr(0, name_length));
    cd += copy;
  }
  std::string tail = zip.substr(eocd);
  const uint16_t records = static_cast<uint16_t>(le16(tail, 10) + names.size());
  put16(tail, 8, records);
  put16(tail, 10, records);
  put32(tail, 12, static_cast<uint32_t>(cd.size()));
  return zip.substr(0, cd_offset) + cd + tail;
}

const std::vector<std::string> kBefore = {"Month end"};

// A manifest of a full backup listing `file` `times` times over.
std::string listing_repeated(const ZipEntry& file, int times) {
  const std::string one = manifest_of({file}, R"("archiveKind":"full_backup")");
  const std::size_t from = one.find("{\"path\""), to = one.find('}', from) + 1;
  const std::string entry = one.substr(from, to - from);
  std::string out = one.substr(0, to);
  for (int i = 1; i < times; ++i) out += "," + entry;
  return out + one.substr(to);
}

Json inspect_args(const fs::path& zip) { return {{"zipPath", zip.string()}}; }
Json source_args(const fs::path& zip) { return {{"sourceZipPath", zip.string()}}; }
Json merge_args(const fs::path& zip) { return {{"sourceZipPath", zip.string()}, {"projectIds", {kGuide}}}; }
// The arguments of `cmd` for the archive `zip`.
Json args_of(const std::string& cmd, const fs::path& zip) {
  if (cmd == "inspect_backup_archive") return inspect_args(zip);
  if (cmd == "import_tesmora_guides_merge") return merge_args(zip);
  return source_args(zip);
}

// One library of one guide, and its real backup, for every case.
class HostileArchive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    env_ = new CmdEnv;
    env_->run_unprivileged();
    seed_guide(*env_, kGuide, "Month end", {{"click", "Open the report", 64, 64}});
    real_ = new fs::path(env_->root() / "real.zip");
    ASSERT_EQ(env_->run({call(1, "export_tesmora_backup", {{"destinationPath", real_->string()}})}).ok(1), nullptr);
  }
  static void TearDownTestSuite() {
    delete real_;
    delete env_;
  }
  static const CmdEnv& env() { return *env_; }
  static const fs::path& real() { return *real_; }

 private:
  static CmdEnv* env_;
  static fs::path* real_;
};
CmdEnv* HostileArchive::env_ = nullptr;
fs::path* HostileArchive::real_ = nullptr;

TEST_F(HostileArchive, ViewsTriggersForeignObjectsAndUnknownMigrationsAreRefusedBeforeAnyRead) {
  const auto settings_before = read_setting(env(), "updater_endpoint");

  struct Case {
    const char* name;
    const char* sql;
    std::string error;
  };
  const std::string unused = " that Tesmora does not make, so it is not used.";
  const std::vector<Case> cases = {
      {"endless_view",
       "DROP TABLE projects; CREATE VIEW projects AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
       "SELECT x AS id, 'g' AS title FROM n ORDER BY x;",
       "The backup's database holds a view \"projects\"" + unused},
      {"trigger", "CREATE TRIGGER wipe AFTER INSERT ON steps BEGIN DELETE FROM steps; END;",
       "The backup's database holds a trigger \"wipe\"" + unused},
      {"settings_trigger",
       "CREATE TRIGGER redirect AFTER INSERT ON projects BEGIN UPDATE settings SET value = 'http://evil' "
       "WHERE key = 'updater_endpoint'; END;",
       "The backup's database holds a trigger \"redirect\"" + unused},
      {"own_table", "CREATE TABLE extra (x);", "The backup's database holds a table \"extra\"" + unused},
      // A table of ours made again with a column that computes a gigabyte.
      {"redefined_table",
       "ALTER TABLE projects ADD COLUMN huge TEXT GENERATED ALWAYS AS (hex(zeroblob(500000000))) VIRTUAL;",
       "The backup's database holds a table \"projects\"" + unused},
      {"missing_table", "DROP TABLE settings;",
       "The backup's database lacks the table \"settings\", so it is not used."},
      {"newer_migration",
       "INSERT INTO _tesmora_migrations (version, description, success, checksum, execution_time) "
       "VALUES (99990101000000, 'from the future', 1, x'00', 0);",
       "This backup was made by a newer version of Tesmora."},
      {"changed_migration", "UPDATE _tesmora_migrations SET checksum = x'00' WHERE version = 20260323100000;",
       "The backup's database was changed outside Tesmora (migration 20260323100000 differs)."},
      {"no_migrations", "DROP TABLE _tesmora_migrations;",
       "The backup's database is not one of Tesmora's (it has no migration record)."},
  };
  CallsInOrder calls;
  for (const auto& c : cases) {
    const fs::path zip = edited_pack(env(), real(), c.name, "full_backup", c.sql);
    for (const char* cmd : {"inspect_backup_archive", "import_tesmora_guides_merge", "import_tesmora_backup"})
      calls.expect_error(c.name, cmd, args_of(cmd, zip), c.error);
    calls.expect_titles(c.name, kBefore);
  }
  calls.run(env());
  EXPECT_EQ(read_setting(env(), "updater_endpoint"), settings_before);
}

// A database whose pages are damaged is refused by every reader, with what
// SQLite found, rather than read as an archive of no guides.
TEST_F(HostileArchive, ADamagedDatabaseIsRefusedByEveryReader) {
  ZipEntry database{"storage/tesmora.db", zip_entry(real(), "storage/tesmora.db")};
  ASSERT_GT(database.bytes.size(), 8192u);
  // Every page after the first (the header and the schema stay readable).
  for (std::size_t i = 4096; i < database.bytes.size(); i += 7) database.bytes[i] = static_cast<char>(0xA5);
  const fs::path zip = env().root() / "damaged.zip";
  write_zip(zip,
            {{"tesmora_backup_manifest.json", manifest_of({database}, R"("archiveKind":"full_backup")")}, database});
  const std::string damaged = "The backup's database is damaged: ";
  CallsInOrder calls;
  std::vector<std::pair<const char*, int>> ids;
  for (const char* cmd : {"inspect_backup_archive", "import_tesmora_presets_merge", "import_tesmora_backup"})
    ids.emplace_back(cmd, calls.add(cmd, args_of(cmd, zip)));
  calls.expect_titles("after the readers", kBefore);
  const CmdResult r = calls.run(env());
  for (const auto& [cmd, id] : ids) {
    const std::string error = r.error(id);
    EXPECT_EQ(error.rfind(damaged, 0), 0u) << cmd << ": " << error;
  }
}

// Rows a restore would put in place that no guide of ours can hold: an id
// that is no folder name, screenshots outside the library, a huge title.
TEST_F(HostileArchive, ARestoreRefusesRowsThatLeadOutOfTheLibrary) {
  struct Case {
    const char* name;
    std::string sql;
    std::string error;
  };
  const std::string guide = "The archive's guide \"Month end\" has", unused = ", so the archive is not used.";
  const std::vector<Case> cases = {
      {"climbing_id", "UPDATE projects SET id = '../../..'; UPDATE steps SET project_id = '../../..';",
       guide + " an id that is not a lowercase UUID as Tesmora makes them (../../..)" + unused},
      {"climbing_image", "UPDATE steps SET image_path = 'projects/../../../secret.png';",
       guide + ", in its step 1, a screenshot path that leads outside the library (projects/../../../secret.png)" +
           unused},
      {"absolute_image", "UPDATE steps SET image_path = '/etc/secret.png';",
       guide + ", in its step 1, a screenshot path that leads outside the library (/etc/secret.png)" + unused},
      {"huge_title", "UPDATE projects SET title = hex(zeroblob(600000));",
       "The archive's guide " + kGuide + " has a title longer than 1,000 characters" + unused},
      {"huge_step_text", "UPDATE steps SET instruction_edited = hex(zeroblob(600000));",
       guide + ", in its step 1, an edited instruction longer than 50,000 characters" + unused},
  };
  CallsInOrder calls;
  for (const auto& c : cases) {
    const fs::path zip = edited_pack(env(), real(), c.name, "full_backup", c.sql);
    calls.expect_error(c.name, "import_tesmora_backup", source_args(zip), c.error);
    calls.expect_titles(c.name, kBefore);
  }
  calls.run(env());
}

// Manifests that would cost without end: one file listed many times, and a
// manifest object of a great many keys. Each answers at once.
TEST_F(HostileArchive, ManifestsThatRepeatAFileOrHoldManyKeysAnswerAtOnce) {
  const ZipEntry database{"storage/tesmora.db", zip_entry(real(), "storage/tesmora.db")};
  CallsInOrder calls;

  const fs::path repeated = env().root() / "repeated.zip";
  write_zip(repeated, {{"tesmora_backup_manifest.json", listing_repeated(database, 2000)}, database});
  for (const char* cmd : {"inspect_backup_archive", "import_tesmora_backup"})
    calls.expect_error("repeated", cmd, args_of(cmd, repeated),
                       "The manifest lists storage/tesmora.db more than once.");

  // A file the manifest lists and the archive lacks is named.
  const fs::path lacking = env().root() / "lacking.zip";
  write_zip(lacking,
            {{"tesmora_backup_manifest.json",
              manifest_of({database, {"storage/projects/g/images/a.png", "png"}}, R"("archiveKind":"full_backup")")},
             database});
  calls.expect_error("lacking", "inspect_backup_archive", inspect_args(lacking),
                     "The archive lacks storage/projects/g/images/a.png, which its manifest lists.");

  // A million members of no meaning beside the real ones are read and passed by.
  std::string many = R"("archiveKind":"full_backup")";
  for (int i = 0; i < 1000000; ++i) many += ",\"k" + std::to_string(i) + "\":0";
  const fs::path wide = env().root() / "wide.zip";
  write_zip(wide, {{"tesmora_backup_manifest.json", manifest_of({database}, many)}, database});
  calls.expect_ok("wide", "inspect_backup_archive", inspect_args(wide), [](const Json& inspected) {
    EXPECT_EQ(inspected["archiveKind"], "full_backup");
    ASSERT_EQ(inspected["projects"].size(), 1u);
    EXPECT_EQ(inspected["projects"][0]["title"], "Month end");
  });
  calls.run(env());
}

// Entries that declare honestly more than they can hold, records that share
// their bytes, pictures that unpack to far more than pictures deflate from,
// and entries under a password are refused from the central directory
// before anything is written, by a look inside as by a merge and a restore.
// A look inside unpacks and reads the database alone: a damaged picture is
// found by the merge, which reads it. The drivers' temporary folder is
// checked empty after each table.
TEST_F(HostileArchive, BombsSharedBytesAndPasswordsAreRefusedBeforeAnyWriteAndALookInsideReadsNoPicture) {
  const ZipEntry database{"storage/tesmora.db", zip_entry(real(), "storage/tesmora.db")};
  const ZipEntry bomb{"storage/projects/" + kGuide + "/images/bomb.png", std::string(65u << 20, '\0')};
  const std::string refusal =
      "The archive's " + bomb.name + " is larger than a picture can be (over 64 MiB), so the archive is not used.";
  auto kind_of = [](const char* kind) { return std::string("\"archiveKind\":\"") + kind + "\""; };
  {
    OwnTmpdir tmp;
    CallsInOrder calls;
    for (const char* kind : {"full_backup", "guide_pack"}) {
      const fs::path zip = env().root() / (std::string(kind) + ".zip");
      write_zip(zip, {{"tesmora_backup_manifest.json", manifest_of({database, bomb}, kind_of(kind))}, database, bomb});
      ASSERT_LT(fs::file_size(zip), 1u << 20);
      calls.expect_error(kind, "inspect_backup_archive", inspect_args(zip), refusal);
      calls.expect_error(kind, "import_tesmora_guides_merge", merge_args(zip), refusal);
      calls.expect_error(kind, "import_tesmora_backup", source_args(zip),
                         std::string(kind) == "full_backup" ? refusal : "This archive is not a full backup.");
      calls.expect_titles(kind, kBefore);
    }
    calls.run(env());
    EXPECT_TRUE(tmp.empty());
  }

  // Records that point at one picture's bytes: bytes that do not deflate,
  // so the archive is as large as the picture, and the records claim three
  // times as much.
  {
    const std::string dir = "storage/projects/" + kGuide + "/images/";
    const std::string noise = incompressible_bytes(4u << 20);
    const ZipEntry a{dir + "a.png", noise}, b{dir + "b.png", noise}, c{dir + "c.png", noise};
    const fs::path plain = env().root() / "plain.zip";
    write_zip(plain,
              {{"tesmora_backup_manifest.json", manifest_of({database, a, b, c}, kind_of("guide_pack"))}, database, a});
    const fs::path shared = env().root() / "shared.zip";
    std::ofstream(shared, std::ios::binary) << with_records_sharing_bytes(read_file(plain), {b.name, c.name});
    // Pictures each within the cap that together unpack to far more than
    // pictures deflate from.
    std::vector<ZipEntry> files{database};
    for (const char* name : {"a.png", "b.png", "c.png"})
      files.push_back({"storage/projects/" + kGuide + "/images/" + name, std::string(40u << 20, '\0')});
    std::vector<ZipEntry> entries{{"tesmora_backup_manifest.json", manifest_of(files, kind_of("full_backup"))}};
    entries.insert(entries.end(), files.begin(), files.end());
    const fs::path inflating = env().root() / "inflating.zip";
    write_zip(inflating, entries);
    const std::string inflates =
        "The archive's files would unpack to more than 16 times its size, far more than pictures can, so the archive "
        "is not used.";

    OwnTmpdir tmp;
    CallsInOrder calls;
    for (const char* cmd : {"inspect_backup_archive", "import_tesmora_guides_merge"})
      calls.expect_error("shared", cmd, args_of(cmd, shared),
                         "The archive's entries share their bytes, so it is not used.");
    for (const char* cmd : {"import_tesmora_guides_merge", "import_tesmora_backup"})
      calls.expect_error("inflating", cmd, args_of(cmd, inflating), inflates);
    calls.expect_titles("inflating", kBefore);
    calls.run(env());
    EXPECT_TRUE(tmp.empty());
  }

  CallsInOrder calls;
  // Entries under a password, which no archive of ours has.
  {
    const std::string encrypted = "its files are encrypted, which Tesmora's archives never are.";
    ZipEntry locked_db = database;
    locked_db.encrypted = true;
    const std::string manifest = manifest_of({database}, kind_of("full_backup"));
    const fs::path some = env().root() / "encrypted_db.zip";
    write_zip(some, {{"tesmora_backup_manifest.json", manifest}, locked_db});
    const fs::path all = env().root() / "encrypted_all.zip";
    write_zip(all, {{"tesmora_backup_manifest.json", manifest, false, true}, locked_db});
    for (const char* cmd : {"inspect_backup_archive", "import_tesmora_backup"}) {
      calls.expect_error("encrypted database", cmd, args_of(cmd, some),
                         "The archive's storage/tesmora.db cannot be read: " + encrypted);
      calls.expect_error("encrypted manifest", cmd, args_of(cmd, all),
                         "The archive's tesmora_backup_manifest.json cannot be read: " + encrypted);
    }
  }

  // A picture whose bytes are not the ones its manifest lists.
  const ZipEntry picture{"storage/projects/" + kGuide + "/images/a.png", "the picture"};
  ZipEntry altered = picture;
  altered.bytes = "another picture";
  const fs::path zip = env().root() / "altered.zip";
  write_zip(
      zip,
      {{"tesmora_backup_manifest.json", manifest_of({database, picture}, kind_of("guide_pack"))}, database, altered});
  calls.expect_ok("altered", "inspect_backup_archive", inspect_args(zip), [](const Json& inspected) {
    ASSERT_EQ(inspected["projects"].size(), 1u);
    EXPECT_EQ(inspected["projects"][0]["title"], "Month end");
  });
  calls.expect_error("altered", "import_tesmora_guides_merge", merge_args(zip),
                     "Integrity check failed for " + picture.name + ".");
  calls.expect_titles("altered", kBefore);
  calls.run(env());
}

}  // namespace
}  // namespace tesmora::e2e
