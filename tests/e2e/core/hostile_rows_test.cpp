// Archives in the program's own schema whose rows no writer of the program
// writes: bad text, dates and numbers in every column kind, half-done
// migrations, SQLite's tables made otherwise, ids in another case, texts
// and guides beyond the limits, archives far smaller than what they unpack
// to. A look inside, both merges and a restore refuse each with a text that
// names the guide or setting and what is wrong, and the library stays whole;
// rows the program's writers do write are taken whole. A library that
// already holds a bad row still opens. The driver runs as an unprivileged
// user, one run for each table of cases.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calls_in_order.h"
#include "seeded_guides.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kRowsGuide = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";  // "Month end", two steps
const std::string kOther = "0b9d7c6e-5f4a-4b3c-9d2e-1f0a9b8c7d6e";      // "Payroll", one step
const std::string kRowsMissing = "1a2b3c4d-5e6f-4a0b-8c1d-2e3f4a5b6c7d";
const std::vector<std::string> kTitles = {"Month end", "Payroll"};
const std::vector<std::string> kReaders = {"inspect_backup_archive", "import_tesmora_guides_merge",
                                           "import_tesmora_presets_merge", "import_tesmora_backup"};

// The id of the guide's n-th step, as seed_guide makes it.
std::string step_id(const std::string& guide, int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%012d", n);
  return guide.substr(0, 24) + digits;
}

Json row_args_of(const std::string& cmd, const fs::path& zip) {
  if (cmd == "inspect_backup_archive") return {{"zipPath", zip.string()}};
  if (cmd == "import_tesmora_guides_merge") return {{"sourceZipPath", zip.string()}, {"projectIds", {kRowsGuide}}};
  return {{"sourceZipPath", zip.string()}};
}

void seed_library(const CmdEnv& env) {
  seed_guide(env, kRowsGuide, "Month end", {{"click", "Open the report", 64, 64}, {"information", "Check the totals"}});
  seed_guide(env, kOther, "Payroll", {{"type", "Enter the hours", 48, 32}});
}

// Calls that open and export every guide of the local library: its list,
// the list of guides left out (none), each guide's steps (`steps`, when
// given, must be the same) and an HTML export of each into `out`.
void open_and_export_every_guide(CallsInOrder& calls, const std::string& trace, const std::vector<std::string>& ids,
                                 const fs::path& out, std::vector<Json>* steps = nullptr,
                                 const std::vector<Json>* expected_steps = nullptr) {
  calls.expect_ok(trace, "get_unreadable_projects", {{"libraryId", "local"}},
                  [](const Json& left_out) { EXPECT_EQ(left_out, Json::array()); });
  for (std::size_t i = 0; i < ids.size(); ++i) {
    calls.expect_ok(trace + " " + ids[i], "get_steps", {{"projectId", ids[i]}, {"libraryId", "local"}},
                    [=](const Json& listed) {
                      EXPECT_FALSE(listed.empty());
                      if (steps) steps->push_back(listed);
                      if (expected_steps) {
                        EXPECT_EQ(listed, expected_steps->at(i));
                      }
                    });
    const fs::path page = out / (ids[i] + ".html");
    calls.expect_ok(trace + " " + ids[i], "export_project_to_html",
                    {{"id", ids[i]}, {"targetPath", page.string()}, {"libraryId", "local"}},
                    [page](const Json&) { EXPECT_GT(fs::file_size(page), 0u); });
  }
}

// An archive of `entries` and then `count` files of one byte named
// <prefix><n>.png, stored as they are (deflating each would cost more than
// the case).
void write_many_entries(const fs::path& file, const std::vector<ZipEntry>& entries, const std::string& prefix,
                        int count) {
  int code = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  for (const auto& e : entries) {
    zip_source_t* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    ASSERT_GE(zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
  }
  static const char kByte = 'x';
  for (int i = 0; i < count; ++i) {
    zip_source_t* src = zip_source_buffer(z, &kByte, 1, 0);
    const zip_int64_t index = zip_file_add(z, (prefix + std::to_string(i) + ".png").c_str(), src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// A text of n characters.
std::string chars(std::size_t n) {
  return "substr(hex(zeroblob(" + std::to_string(n) + ")), 1, " + std::to_string(n) + ")";
}

TEST(HostileRows, RowsNoWriterOfOursWritesAreRefusedByEveryReaderAndTheLibraryStaysWhole) {
  CmdEnv env;
  env.run_unprivileged();
  seed_library(env);
  const fs::path real = env.root() / "real.zip";
  const fs::path out = env.root() / "out";
  fs::create_directories(out);
  std::vector<Json> steps_before;
  {
    CallsInOrder calls;
    calls.expect_ok("backup", "export_tesmora_backup", {{"destinationPath", real.string()}});
    open_and_export_every_guide(calls, "before", {kRowsGuide, kOther}, out, &steps_before);
    calls.run(env);
  }
  ASSERT_EQ(steps_before.size(), 2u);

  const std::string unused = ", so the archive is not used.";
  auto guide_has = [&](const std::string& what) { return "The archive's guide \"Month end\" has " + what + unused; };
  // A guide whose title is what is wrong is named by its id.
  auto id_has = [&](const std::string& what) { return "The archive's guide " + kRowsGuide + " has " + what + unused; };
  auto step_has = [&](int n, const std::string& what) {
    return "The archive's guide \"Month end\" has, in its step " + std::to_string(n) + ", " + what + unused;
  };
  auto setting_has = [&](const std::string& key, const std::string& what) {
    return "The archive's setting \"" + key + "\" has " + what + unused;
  };
  const std::string bad_text = "CAST(x'4d6f6e7468ff' AS TEXT)";
  const std::string not_utf8 = " that is not valid text (UTF-8)";
  const std::string guide = " WHERE id = '" + kRowsGuide + "'";
  const std::string first_step = " WHERE id = '" + step_id(kRowsGuide, 1) + "'";
  const std::string presets = "The archive's export presets cannot be read: ";
  const std::string not_completed = " as not completed, so it is not used.";
  const std::string uuid = " that is not a lowercase UUID as Tesmora makes them";
  const std::string upper_guide = "6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B";
  const std::string stored_form = " that is not a date and time as Tesmora stores them";

  struct Case {
    std::string name, sql, error;
  };
  std::vector<Case> cases;
  // Text that is not UTF-8, in every text column of a guide and of a step.
  const std::vector<std::pair<std::string, std::string>> guide_texts = {
      {"description", "a description"},
      {"theme_id", "a theme"},
      {"library_id", "a library"},
      {"author_name", "an author's name"},
      {"author_machine_id", "an author's computer"},
      {"last_author", "a last editor's name"},
      {"last_machine_id", "a last editor's computer"},
      {"lock_machine_id", "a lock holder's computer"},
      {"lock_display_name", "a lock holder's name"},
  };
  for (const auto& [column, what] : guide_texts)
    cases.push_back(
        {"utf8_" + column, "UPDATE projects SET " + column + " = " + bad_text + guide, guide_has(what + not_utf8)});
  const std::vector<std::pair<std::string, std::string>> step_texts = {
      {"action_type", "a kind"},
      {"instruction_raw", "an instruction"},
      {"instruction_edited", "an edited instruction"},
      {"window_title", "a window title"},
      {"process_name", "a program name"},
      {"image_path", "a screenshot path"},
      {"description", "a description"},
  };
  for (const auto& [column, what] : step_texts)
    cases.push_back({"utf8_step_" + column, "UPDATE steps SET " + column + " = " + bad_text + first_step,
                     step_has(1, what + not_utf8)});
  cases.insert(
      cases.end(),
      {
          // A title that is not UTF-8 or not text: the guide is named by its id.
          {"utf8_title", "UPDATE projects SET title = " + bad_text + guide, id_has("a title" + not_utf8)},
          {"blob_title", "UPDATE projects SET title = x'4d6f6e7468'" + guide, id_has("a title that is not text")},
          {"utf8_library_row", "INSERT INTO project_libraries VALUES ('" + kRowsGuide + "', " + bad_text + ")",
           "The archive's database lists a guide's library with a name" + not_utf8 + unused},
          {"utf8_setting_value", "REPLACE INTO settings VALUES ('export_locale', " + bad_text + ")",
           setting_has("export_locale", "a value" + not_utf8)},
          {"utf8_setting_key", "INSERT INTO settings VALUES (" + bad_text + ", 'x')",
           "The archive's setting without a readable name has a name" + not_utf8 + unused},
          // Dates and times not in the stored form.
          {"not_a_date", "UPDATE projects SET created_at = 'not a date'" + guide,
           guide_has("a creation date" + stored_form + " (not a date)")},
          {"no_date", "UPDATE projects SET created_at = NULL" + guide, guide_has("a creation date that is missing")},
          {"no_such_day", "UPDATE projects SET updated_at = '2026-02-30T10:00:00+00:00'" + guide,
           guide_has("a date of its last change" + stored_form + " (2026-02-30T10:00:00+00:00)")},
          {"local_time", "UPDATE projects SET lock_expires_at = '2026-03-05T10:00:00+02:00'" + guide,
           guide_has("a lock end" + stored_form + " (2026-03-05T10:00:00+02:00)")},
          // Whole numbers out of their column's range, flags and zooms.
          {"position_beyond", "UPDATE steps SET order_index = 9223372036854775807" + first_step,
           step_has(2, "a position out of range (9223372036854775807)")},
          {"position_text", "UPDATE steps SET order_index = 'first'" + first_step,
           step_has(2, "a position that is not a whole number")},
          {"click_beyond", "UPDATE steps SET click_x = 2147483648" + first_step,
           step_has(1, "a click point out of range (2147483648)")},
          {"framing_beyond", "UPDATE steps SET viewport_y = -2147483649" + first_step,
           step_has(1, "a framing out of range (-2147483649)")},
          {"version_beyond", "UPDATE projects SET collaboration_version = 99999999999" + guide,
           guide_has("a version number out of range (99999999999)")},
          {"shared_two", "UPDATE projects SET is_synced = 2" + guide,
           guide_has("a shared mark that is neither yes nor no")},
          {"masked_word", "UPDATE steps SET is_masked = 'yes'" + first_step,
           step_has(1, "a masked mark that is neither yes nor no")},
          {"zoom_infinite", "UPDATE steps SET viewport_zoom = 9e999" + first_step,
           step_has(1, "a zoom that is not a finite number")},
          {"zoom_word", "UPDATE steps SET viewport_zoom = 'near'" + first_step,
           step_has(1, "a zoom that is not a finite number")},
          // Migrations the runner did not finish.
          {"migration_failed",
           "UPDATE _tesmora_migrations SET success = 0 WHERE version = (SELECT MAX(version) FROM _tesmora_migrations)",
           "The backup's database records migration 20260529120000" + not_completed},
          {"migration_odd_date", "UPDATE _tesmora_migrations SET installed_on = x'00' WHERE version = 20260323100000",
           "The backup's database records migration 20260323100000" + not_completed},
          {"migration_unfinished",
           "UPDATE _tesmora_migrations SET execution_time = 'unfinished' WHERE version = 20260526000000",
           "The backup's database records migration 20260526000000" + not_completed},
          // SQLite's own tables made otherwise, and the record's table.
          {"stat1_generated",
           "ANALYZE; PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE TABLE "
           "sqlite_stat1(tbl,idx,stat,x AS (hex(zeroblob(100000000))))' WHERE name = 'sqlite_stat1';",
           "The backup's database holds a table \"sqlite_stat1\" that Tesmora does not make, so it is not used."},
          {"migrations_generated",
           "ALTER TABLE _tesmora_migrations ADD COLUMN huge TEXT GENERATED ALWAYS AS (hex(zeroblob(500000000))) "
           "VIRTUAL;",
           "The backup's database holds a table \"_tesmora_migrations\" that Tesmora does not make, so it is not "
           "used."},
          // Ids in another case or form.
          {"upper_guide_id",
           "UPDATE projects SET id = upper(id)" + guide +
               "; UPDATE steps SET project_id = upper(project_id) WHERE "
               "project_id = '" +
               kRowsGuide + "'",
           guide_has("an id" + uuid + " (" + upper_guide + ")")},
          {"upper_step_id", "UPDATE steps SET id = upper(id)" + first_step,
           step_has(1, "an id" + uuid + " (" + step_id(upper_guide, 1) + ")")},
          {"upper_step_guide", "UPDATE steps SET project_id = upper(project_id)" + first_step,
           "The archive's database holds a step with a guide id" + uuid + " (" + upper_guide + ")" + unused},
          {"braced_id",
           "UPDATE projects SET id = '{' || id || '}'" + guide +
               "; UPDATE steps SET project_id = '{' || project_id || "
               "'}' WHERE project_id = '" +
               kRowsGuide + "'",
           guide_has("an id" + uuid + " ({" + kRowsGuide + "})")},
          // Texts beyond the longest the program lets a user type or records.
          {"long_title", "UPDATE projects SET title = " + chars(1001) + guide,
           id_has("a title longer than 1,000 characters")},
          {"huge_title", "UPDATE projects SET title = hex(zeroblob(9000000))" + guide,
           id_has("a title longer than 1,000 characters")},
          {"long_description", "UPDATE projects SET description = " + chars(50001) + guide,
           guide_has("a description longer than 50,000 characters")},
          {"long_author", "UPDATE projects SET author_name = " + chars(201) + guide,
           guide_has("an author's name longer than 200 characters")},
          {"long_theme", "UPDATE projects SET theme_id = " + chars(65) + guide,
           guide_has("a theme longer than 64 characters")},
          {"long_instruction", "UPDATE steps SET instruction_raw = " + chars(50001) + first_step,
           step_has(1, "an instruction longer than 50,000 characters")},
          {"long_window", "UPDATE steps SET window_title = " + chars(1001) + first_step,
           step_has(1, "a window title longer than 1,000 characters")},
          {"long_process", "UPDATE steps SET process_name = " + chars(1001) + first_step,
           step_has(1, "a program name longer than 1,000 characters")},
          {"long_step_description", "UPDATE steps SET description = " + chars(50001) + first_step,
           step_has(1, "a description longer than 50,000 characters")},
          {"long_action", "UPDATE steps SET action_type = " + chars(65) + first_step,
           step_has(1, "a kind longer than 64 characters")},
          {"long_setting", "REPLACE INTO settings VALUES ('export_locale', " + chars(1000001) + ")",
           setting_has("export_locale", "a value longer than 1,000,000 characters")},
          {"long_display_name", "REPLACE INTO settings VALUES ('collaboration_display_name', " + chars(201) + ")",
           setting_has("collaboration_display_name", "a value longer than 200 characters")},
          // More steps than a guide may hold, and steps of no guide.
          {"too_many_steps",
           "WITH RECURSIVE n(x) AS (SELECT 3 UNION ALL SELECT x + 1 FROM n WHERE x < 10001) INSERT INTO steps (id, "
           "project_id, order_index, action_type, instruction_raw, image_path) SELECT printf('" +
               kRowsGuide.substr(0, 24) + "%012d', x), '" + kRowsGuide + "', x, 'information', 'Step', 'NONE' FROM n",
           "The archive's guide \"Month end\" has 10,001 steps, more than the 10,000 a guide may hold" + unused},
          {"orphan_step",
           "INSERT INTO steps (id, project_id, order_index, image_path) VALUES ('" + step_id(kRowsMissing, 1) + "', '" +
               kRowsMissing + "', 1, 'NONE')",
           "The archive's database holds steps of no guide of the archive" + unused},
          {"orphan_library_row", "INSERT INTO project_libraries VALUES ('" + kRowsMissing + "', 'team')",
           "The archive's database lists guides in libraries that it does not hold" + unused},
          // Settings start-up reads that start-up could not read.
          {"presets_array", "REPLACE INTO settings VALUES ('export_presets_json', '[]')",
           presets + "invalid length 0, expected struct ExportPresetsBundle with 2 elements"},
          {"presets_number", "REPLACE INTO settings VALUES ('export_presets_json', '5')",
           presets + "invalid type: integer `5`, expected struct ExportPresetsBundle"},
          {"presets_null", "REPLACE INTO settings VALUES ('export_presets_json', 'null')",
           presets + "invalid type: null, expected struct ExportPresetsBundle"},
          {"presets_empty", "REPLACE INTO settings VALUES ('export_presets_json', '{\"presets\": []}')",
           presets + "missing field `activePresetId`"},
          {"presets_cut_short", "REPLACE INTO settings VALUES ('export_presets_json', '{\"presets\": [{\"id\": \"a')",
           presets +
               "[json.exception.parse_error.101] parse error at line 1, column 23: syntax error while parsing value - "
               "invalid string: missing closing quote; last read: '\"a'"},
          {"template_outside", "REPLACE INTO settings VALUES ('pdf_template_path', '../../../etc/passwd')",
           "The archive's presets name a template outside the templates folder: ../../../etc/passwd"},
          // A database far larger than the archive's packing of it.
          {"small_archive_large_database", "INSERT INTO settings VALUES ('padding', zeroblob(40000000))",
           "The archive's storage/tesmora.db would unpack to more than 64 times its packed size, far more than a "
           "library's database does, so the archive is not used."},
      });

  CallsInOrder calls;
  for (const auto& c : cases) {
    const fs::path zip = edited_pack(env, real, c.name, "full_backup", c.sql);
    for (const auto& cmd : kReaders) calls.expect_error(c.name, cmd, row_args_of(cmd, zip), c.error);
    calls.expect_titles(c.name, kTitles);
  }

  const ZipEntry database{"storage/tesmora.db", zip_entry(real, "storage/tesmora.db")};
  const std::string full_backup = R"("archiveKind":"full_backup")";
  // More files than a library holds, each of a few bytes.
  {
    const fs::path zip = env.root() / "many_entries.zip";
    write_many_entries(zip, {{"tesmora_backup_manifest.json", manifest_of({database}, full_backup)}, database},
                       "storage/projects/" + kRowsGuide + "/images/", 100000);
    for (const auto& cmd : kReaders)
      calls.expect_error("many_entries", cmd, row_args_of(cmd, zip),
                         "The archive holds more than 100,000 files, more than a library of Tesmora's does, so it is "
                         "not used.");
  }
  // The database listed 900,000 times: a manifest that deflates to little.
  {
    const std::string one = manifest_of({database}, full_backup);
    const std::size_t from = one.find("{\"path\""), to = one.find('}', from) + 1;
    const std::string line = one.substr(from, to - from);
    std::string repeated = one.substr(0, to);
    repeated.reserve(repeated.size() + 900000 * (line.size() + 1));
    for (int i = 1; i < 900000; ++i) repeated += "," + line;
    repeated += one.substr(to);
    const fs::path zip = env.root() / "repeated_lines.zip";
    write_zip(zip, {{"tesmora_backup_manifest.json", repeated}, database});
    for (const auto& cmd : kReaders)
      calls.expect_error("repeated_lines", cmd, row_args_of(cmd, zip), "Invalid manifest: the manifest is too large");
  }
  calls.expect_titles("after every case", kTitles);
  calls.run(env);

  // A new start: every guide lists, opens and exports as before.
  CallsInOrder after;
  after.expect_titles("new start", kTitles);
  open_and_export_every_guide(after, "new start", {kRowsGuide, kOther}, out, nullptr, &steps_before);
  after.run(env);
}

// The number of SQLite's statistics tables in a database.
int statistics_tables(const fs::path& database) {
  sqlite3* conn = nullptr;
  EXPECT_EQ(sqlite3_open_v2(database.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  int count = -1;
  if (sqlite3_prepare_v2(conn, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'sqlite_stat%'", -1, &stmt,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    count = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(conn);
  return count;
}

// Rows at the edges of what the program's writers write: taken whole by
// every reader, and the guides merged or restored open and export.
TEST(OwnRows, RowsThatTheProgramsWritersWriteAreTakenWhole) {
  CmdEnv env;
  env.run_unprivileged();
  seed_library(env);
  const fs::path real = env.root() / "real.zip";
  ASSERT_EQ(env.run({call(1, "export_tesmora_backup", {{"destinationPath", real.string()}})}).ok(1), nullptr);
  const std::string guide = " WHERE id = '" + kRowsGuide + "'";
  const std::string first_step = " WHERE id = '" + step_id(kRowsGuide, 1) + "'";
  const std::string longest_title = [] {
    std::string t;
    for (int i = 0; i < 1000; ++i) t += "\u00e9";
    return t;
  }();
  struct Case {
    std::string name, sql, title;
  };
  const std::vector<Case> cases = {
      // SQLite's statistics as SQLite makes them: dropped, never used.
      {"statistics", "ANALYZE;", "Month end"},
      {"longest_texts",
       "UPDATE projects SET title = replace(hex(zeroblob(1000)), '00', '\u00e9'), description = " + chars(50000) +
           ", author_name = " + chars(200) + ", theme_id = " + chars(64) + guide +
           "; UPDATE steps SET instruction_raw = " + chars(50000) + ", instruction_edited = " + chars(50000) +
           ", window_title = " + chars(1000) + ", process_name = " + chars(1000) + ", description = " + chars(50000) +
           first_step,
       longest_title},
      {"stored_dates",
       "UPDATE projects SET created_at = '2024-03-05 14:07:00', updated_at = '2024-03-05T14:07:00.123456+00:00', "
       "lock_expires_at = '2024-03-05T14:07:00.123456789+00:00'" +
           guide,
       "Month end"},
      {"nothing_optional",
       "UPDATE projects SET description = NULL, theme_id = NULL, author_name = NULL, collaboration_version = NULL" +
           guide +
           "; UPDATE steps SET action_type = NULL, instruction_raw = NULL, click_x = NULL, viewport_zoom = NULL" +
           first_step,
       "Month end"},
      {"edge_numbers",
       "UPDATE steps SET order_index = -2147483648, click_x = 2147483647, viewport_zoom = 1e300, is_masked = 1" +
           first_step,
       "Month end"},
      {"most_steps",
       "WITH RECURSIVE n(x) AS (SELECT 3 UNION ALL SELECT x + 1 FROM n WHERE x < 10000) INSERT INTO steps (id, "
       "project_id, order_index, action_type, instruction_raw, image_path) SELECT printf('" +
           kRowsGuide.substr(0, 24) + "%012d', x), '" + kRowsGuide + "', x, 'information', 'Step', 'NONE' FROM n",
       "Month end"},
      // Blank, as start-up reads it: no bundle yet.
      {"presets_blank", "REPLACE INTO settings VALUES ('export_presets_json', '  ')", "Month end"},
  };
  CallsInOrder calls;
  std::vector<std::string> titles = kTitles;
  fs::path statistics;
  for (const auto& c : cases) {
    const fs::path zip = edited_pack(env, real, c.name, "full_backup", c.sql);
    if (c.name == "statistics") statistics = zip;
    calls.expect_ok(
        c.name, "inspect_backup_archive", row_args_of("inspect_backup_archive", zip),
        [title = c.title](const Json& inspected) {
          ASSERT_EQ(inspected["projects"].size(), 2u);
          std::vector<std::string> listed = {inspected["projects"][0]["title"], inspected["projects"][1]["title"]};
          EXPECT_NE(std::find(listed.begin(), listed.end(), title), listed.end());
        });
    calls.expect_ok(c.name, "import_tesmora_guides_merge", row_args_of("import_tesmora_guides_merge", zip),
                    [](const Json& merged) { EXPECT_EQ(merged["importedCount"], 1); });
    calls.expect_ok(c.name, "import_tesmora_presets_merge", row_args_of("import_tesmora_presets_merge", zip));
  }
  int listing = calls.add("get_projects", {{"libraryId", "local"}});
  CmdResult merged = calls.run(env);
  std::vector<std::string> ids;
  for (const auto& g : merged.ok(listing)) ids.push_back(g["id"]);
  EXPECT_EQ(ids.size(), 2 + cases.size());

  // Every merged guide opens and exports; then the backup with statistics
  // is restored.
  const fs::path out = env.root() / "out";
  fs::create_directories(out);
  CallsInOrder opened;
  open_and_export_every_guide(opened, "merged", ids, out);
  opened.expect_ok("restore", "import_tesmora_backup", row_args_of("import_tesmora_backup", statistics));
  opened.run(env);

  // The restored library starts without the statistics, and its guides open.
  EXPECT_EQ(statistics_tables(env.database()), 0);
  CallsInOrder restored;
  restored.expect_titles("restored", kTitles);
  open_and_export_every_guide(restored, "restored", {kRowsGuide, kOther}, out);
  restored.run(env);
  EXPECT_EQ(statistics_tables(env.database()), 0);
}

// A library that already holds rows no writer of ours writes: the guides
// whose rows can be read list, open and export; each one that cannot is left
// out, named with the reason, and can be deleted; a step whose position is
// out of range still opens with its guide.
TEST(BadLibraryRows, AGuideWhoseRowCannotBeReadIsLeftOutNamedAndCanBeDeleted) {
  const std::string broken = "2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f", undated = "3d4e5f6a-7b8c-4d9e-8f0a-2b3c4d5e6f7a";
  CmdEnv env;
  env.run_unprivileged();
  seed_library(env);
  seed_guide(env, broken, "Broken", {{"information", "Lost"}});
  seed_guide(env, undated, "Undated", {});
  run_sql(env, "UPDATE projects SET author_name = CAST(x'4d6fff' AS TEXT) WHERE id = '" + broken +
                   "'; UPDATE projects SET created_at = 'not a date' WHERE id = '" + undated +
                   "'; UPDATE steps SET order_index = 9223372036854775807 WHERE id = '" + step_id(kRowsGuide, 1) +
                   "';");
  const fs::path out = env.root() / "out";
  fs::create_directories(out);
  CallsInOrder calls;
  calls.expect_titles("bad rows", kTitles);
  calls.expect_ok("bad rows", "get_unreadable_projects", {{"libraryId", "local"}}, [&](const Json& left_out) {
    ASSERT_EQ(left_out.size(), 2u);
    std::set<std::string> named;
    for (const auto& g : left_out) {
      named.insert(g["id"]);
      EXPECT_FALSE(g["reason"].get<std::string>().empty());
    }
    EXPECT_EQ(named, (std::set<std::string>{broken, undated}));
  });
  // The step at a position beyond the range comes last.
  calls.expect_ok("out of range", "get_steps", {{"projectId", kRowsGuide}, {"libraryId", "local"}},
                  [](const Json& steps) {
                    ASSERT_EQ(steps.size(), 2u);
                    EXPECT_EQ(steps[0]["instruction_raw"], "Check the totals");
                    EXPECT_EQ(steps[1]["instruction_raw"], "Open the report");
                    EXPECT_EQ(steps[1]["order_index"], 2147483647);
                  });
  const fs::path page = out / "month_end.html";
  calls.expect_ok("out of range", "export_project_to_html",
                  {{"id", kRowsGuide}, {"targetPath", page.string()}, {"libraryId", "local"}});
  calls.expect_ok("delete", "delete_project", {{"id", broken}, {"libraryId", "local"}});
  calls.expect_ok("deleted", "get_unreadable_projects", {{"libraryId", "local"}}, [&](const Json& left_out) {
    ASSERT_EQ(left_out.size(), 1u);
    EXPECT_EQ(left_out[0]["id"], undated);
  });
  calls.expect_ok("delete", "delete_project", {{"id", undated}, {"libraryId", "local"}});
  calls.expect_ok("deleted", "get_unreadable_projects", {{"libraryId", "local"}},
                  [](const Json& left_out) { EXPECT_EQ(left_out, Json::array()); });
  calls.expect_titles("deleted", kTitles);
  calls.run(env);
  EXPECT_GT(fs::file_size(page), 0u);
  EXPECT_FALSE(fs::exists(env.storage_dir() / "projects" / broken));
}

// A restore whose library would not start is refused before anything live
// is touched; a restored library that a later start cannot start (its
// presets changed in between) gives way to the library from before, which
// was kept until then.
TEST(RestoreTrialStart, ALibraryThatWouldNotStartIsNotRestoredAndTheOneFromBeforeIsKeptUntilItStarts) {
  CmdEnv env;
  env.run_unprivileged();
  seed_library(env);
  const fs::path real = env.root() / "real.zip";
  ASSERT_EQ(env.run({call(1, "export_tesmora_backup", {{"destinationPath", real.string()}})}).ok(1), nullptr);
  // The branding folder made a file: no start could prepare the presets.
  const ZipEntry database{"storage/tesmora.db", zip_entry(real, "storage/tesmora.db")};
  const ZipEntry branding{"storage/branding", "not a folder"};
  const fs::path zip = env.root() / "no_branding.zip";
  write_zip(zip, {{"tesmora_backup_manifest.json", manifest_of({database, branding}, R"("archiveKind":"full_backup")")},
                  database,
                  branding});
  CallsInOrder calls;
  const int refused = calls.add("import_tesmora_backup", row_args_of("import_tesmora_backup", zip));
  calls.expect_titles("refused", kTitles);
  const CmdResult r = calls.run(env);
  const std::string error = r.error(refused);
  EXPECT_EQ(error.rfind("The backup's library would not start (", 0), 0u) << error;
  EXPECT_NE(error.find("), so it is not restored."), std::string::npos) << error;
  for (const auto& request : r.records_with("request")) EXPECT_NE(request, (Json{{"request", "restart"}}));

  // Another library restored, then made unable to start before its first start.
  CmdEnv other;
  seed_guide(other, kRowsMissing, "Invoices", {{"information", "Send them"}});
  const fs::path others = env.root() / "other.zip";
  ASSERT_EQ(other.run({call(1, "export_tesmora_backup", {{"destinationPath", others.string()}})}).ok(1), nullptr);
  ASSERT_EQ(env.run({call(1, "import_tesmora_backup", row_args_of("import_tesmora_backup", others))}).ok(1), nullptr);
  run_sql(env, "UPDATE settings SET value = '5' WHERE key = 'export_presets_json';");
  CallsInOrder after;
  after.expect_titles("put back", kTitles);
  const CmdResult started = after.run(env);
  EXPECT_NE(started.stderr_text.find("the library from before the restore is back in place"), std::string::npos)
      << started.stderr_text;
  bool kept = false;
  for (const auto& e : fs::directory_iterator(env.app_data_dir()))
    kept = kept || e.path().filename().string().rfind("Tesmora_storage_failed_restore_", 0) == 0;
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace tesmora::e2e
