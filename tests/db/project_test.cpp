// The guide record: row mapping, both JSON forms and the strict reader.

#include <gtest/gtest.h>

#include <functional>

#include "db/models/json_writer.h"
#include "db/models/project.h"
#include "db/record_fixtures.h"
#include "db/sql_helpers.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

using models::JsonReader;
using tesmora::test::TempDir;
using namespace test;

// Runs the guide reader over a whole JSON text and returns the guide or the error message. Text
// left over after the guide is an error too, as the trailing characters case below expects.
Result<Project> read_project(std::string_view text) {
  return read_text(text, [](JsonReader& r) { return models::deserialize_project(r); });
}

// Gives the compact text of one guide as a return value. The serializer itself writes into a
// string the caller owns.
std::string compact(const Project& p) {
  std::string out;
  models::serialize_project_compact(p, out);
  return out;
}

TEST(ProjectJson, CompactFormHasEveryKeyInOrder) {
  // With nothing set, optional fields are still written, as null, and the empty list as []. A
  // reader of this text therefore finds the same keys in the same order for any guide.
  EXPECT_EQ(compact(bare_project()),
            R"({"id":"p1","title":"T","description":null,"created_at":"2024-05-01T10:00:00Z",)"
            R"("updated_at":"2024-05-01T10:00:00Z","theme_id":"default","library_ids":[],"step_count":0,)"
            R"("is_synced":false,"author_name":null,"author_machine_id":null,"last_author":null,)"
            R"("last_machine_id":null,"collaboration_version":0,"lock_machine_id":null,)"
            R"("lock_display_name":null,"lock_expires_at":null})");
  // Quotes, backslashes, tabs and newlines are escaped, while ë goes out as plain UTF-8. The
  // fraction of a second is left out when it is zero, takes three digits for 120 ms and nine for
  // 100 ns.
  EXPECT_EQ(compact(full_project()),
            R"({"id":"0b4c5c34-8a8e-4c36-9b8c-2f5b8f1e0a11","title":"Quote \" backslash \\ tab \t Zoë",)"
            R"("description":"line one\nline two","created_at":"2024-05-01T10:00:00.120Z",)"
            R"("updated_at":"2024-05-01T10:00:00.000000100Z","theme_id":"default","library_ids":["lib-a","lib-b"],)"
            R"("step_count":3,"is_synced":true,"author_name":"Ann","author_machine_id":"machine-1",)"
            R"("last_author":"Bob","last_machine_id":"machine-2","collaboration_version":-7,)"
            R"("lock_machine_id":"machine-2","lock_display_name":"Bob","lock_expires_at":"2024-05-01T11:00:00Z"})");
  std::string list;
  models::serialize_projects_compact({}, list);
  EXPECT_EQ(list, "[]");
  std::vector<Project> two = {bare_project(), bare_project()};
  // Emptied first, so the comparison below sees the text of the second call alone, whether the
  // writer appends or replaces.
  list.clear();
  models::serialize_projects_compact(two, list);
  // The list form adds only brackets and commas: each element must be byte for byte what the
  // single form writes.
  EXPECT_EQ(list, "[" + compact(two[0]) + "," + compact(two[1]) + "]");
}

// The compact text is written directly; it must be what the JSON library
// writes for the same record, whatever the strings hold.
TEST(ProjectJson, CompactFormIsTheJsonLibrarysText) {
  // The third text needs its length of 15, because a plain literal would end at the NUL after four
  // characters. The last two are not valid UTF-8: one holds bytes that never occur in it, the
  // other stops after two bytes of a three-byte character.
  const std::vector<std::string> texts = {"",
                                          "plain",
                                          std::string("nul \0 and \x01 \x1f \x7f", 15),
                                          "\b\f\n\r\t\"\\/",
                                          "Zoë \u2028 \U0001F600 日本",
                                          std::string("bad \xff\xfe utf-8"),
                                          std::string("cut \xe2\x82")};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Project p = full_project();
    // The same text goes into a required string, an optional one, a list element and a lock field,
    // so each of these paths through the writer has to escape it alike.
    p.title = text;
    p.description = text;
    p.library_ids = {text, "x"};
    p.lock_display_name = text;
    // Indent -1 asks the library for one line and false keeps non-ASCII characters unescaped. The
    // replace handler turns invalid bytes into U+FFFD; with the default handler dump would throw
    // on the last two texts.
    EXPECT_EQ(compact(p),
              models::project_to_json(p).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  }
  // The default dump is enough here, since the bare guide holds plain ASCII and has nothing to
  // escape or replace.
  EXPECT_EQ(compact(bare_project()), models::project_to_json(bare_project()).dump());
}

TEST(ProjectJson, PrettyFormInsideTheProjectFile) {
  Project p = bare_project();
  p.library_ids = {"lib-a", "lib-b"};
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  // The guide is written as a member of an object that the caller owns, so the indent of its
  // fields depends on the nesting: two spaces for the project key, four for fields, six for list
  // elements.
  models::serialize_project(file, "project", p);
  EXPECT_EQ(models::dump_pretty(file),
            "{\n"
            "  \"project\": {\n"
            "    \"id\": \"p1\",\n"
            "    \"title\": \"T\",\n"
            "    \"description\": null,\n"
            "    \"created_at\": \"2024-05-01T10:00:00Z\",\n"
            "    \"updated_at\": \"2024-05-01T10:00:00Z\",\n"
            "    \"theme_id\": \"default\",\n"
            "    \"library_ids\": [\n"
            "      \"lib-a\",\n"
            "      \"lib-b\"\n"
            "    ],\n"
            "    \"step_count\": 0,\n"
            "    \"is_synced\": false,\n"
            "    \"author_name\": null,\n"
            "    \"author_machine_id\": null,\n"
            "    \"last_author\": null,\n"
            "    \"last_machine_id\": null,\n"
            "    \"collaboration_version\": 0,\n"
            "    \"lock_machine_id\": null,\n"
            "    \"lock_display_name\": null,\n"
            "    \"lock_expires_at\": null\n"
            "  }\n"
            "}");
  p.library_ids.clear();
  // Starts from a fresh object so that the text searched below comes only from the guide without
  // libraries.
  file = nlohmann::ordered_json::object();
  models::serialize_project(file, "project", p);
  // An empty list stays on one line as [] and does not open a block. The line break and four
  // spaces in the search text also pin its depth.
  EXPECT_NE(models::dump_pretty(file).find("\n    \"library_ids\": [],\n"), std::string::npos);
}

TEST(ProjectJson, BothFormsReadBackEqual) {
  Project offset = bare_project();
  // Two hours before the fixtures' base time, so 08:00:00Z on the same day. It gives the bare
  // guide one optional field that is set and must survive both forms.
  offset.lock_expires_at = at(-std::chrono::hours(2));
  for (const Project& p : {full_project(), bare_project(), offset}) {
    SCOPED_TRACE(compact(p));
    auto from_compact = read_project(compact(p));
    ASSERT_TRUE(from_compact.ok()) << from_compact.error();
    EXPECT_EQ(*from_compact, p);
    nlohmann::ordered_json file = nlohmann::ordered_json::object();
    models::serialize_project(file, "project", p);
    std::string pretty = models::dump_pretty(file);
    JsonReader reader(pretty);
    // Filled by the callback below. It begins as an error, so it holds no guide until the callback
    // has read one.
    Result<Project> from_pretty = err("not read");
    // The callback runs with the reader standing at the member's value, and deserialize_project
    // reads on from there with the same reader. Its error is handed back as the status, which lets
    // the assertion after the loop over keys print the cause.
    auto status = reader.read_object("project file", [&](std::string_view key) -> Status {
      EXPECT_EQ(key, "project");
      from_pretty = models::deserialize_project(reader);
      return from_pretty.ok() ? Status() : Status(err(from_pretty.error()));
    });
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(*from_pretty, p);
  }
  // A clone must equal its source in the fields that the equality operator compares.
  EXPECT_EQ(models::clone_project(full_project()), full_project());
}

// Every required key with one value, so cases can drop or change one.
std::string guide_json(const std::string& members) {
  // The members text goes in just before the closing brace, so it must start with a comma or be
  // empty. With no members the text is 175 characters long, and added members start at column 175;
  // the columns in the cases below count from there.
  return R"({"id":"p1","title":"T","created_at":"2024-05-01T10:00:00Z","updated_at":"2024-05-01T10:00:00Z",)"
         R"("theme_id":"default","step_count":0,"is_synced":false,"collaboration_version":0)" +
         members + "}";
}

std::string replace(std::string text, const std::string& from, const std::string& to) {
  // Changes the first occurrence only. The text searched for must be present, because
  // std::string::replace throws out_of_range when find returns npos.
  return text.replace(text.find(from), from.size(), to);
}

// Each case feeds one text to the reader and checks either the guide or the exact message,
// position included. Changing a key, a value or even the spacing in a text moves the expected
// column.
TEST(ProjectJson, ReaderAcceptsOnlyWhatTheRecordAllows) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: the read succeeds
    // Looks at the guide after a successful read. It is null in the cases that expect an error.
    std::function<void(const Project&)> check;
  };
  // Errors about a value point at its first character: a second step_count has its comma at 175,
  // key at 176 to 187, colon at 188 and value at 189. A missing field or an early end of text is
  // reported one past the last character, so 160 characters give column 161. With id and title
  // both missing, only id is named. Keys match by exact case, so "ID":5 is skipped as unknown.
  const std::vector<Case> cases = {
      {"optionals absent", guide_json(""), "",
       [](const Project& p) {
         // An absent list reads as empty, though an explicit null for it is refused further down.
         // Optional strings and times accept both.
         EXPECT_TRUE(p.library_ids.empty());
         EXPECT_EQ(p.description, std::nullopt);
         EXPECT_EQ(p.lock_expires_at, std::nullopt);
       }},
      {"optionals null", guide_json(R"(,"description":null,"lock_expires_at":null,"author_name":null)"), "",
       [](const Project& p) { EXPECT_EQ(p.description, std::nullopt); }},
      {"unknown keys skipped", guide_json(R"(,"extra":{"nested":[1,{"a":null}],"s":"x"},"ID":5)"), "",
       [](const Project& p) { EXPECT_EQ(p.id, "p1"); }},
      {"keys in any order",
       R"({"collaboration_version":4,"is_synced":true,"step_count":-1,"theme_id":"t","updated_at":"2024-05-01T10:00:00Z",)"
       R"("created_at":"2024-05-01T12:00:00+02:00","title":"T","id":"p"})",
       "",
       [](const Project& p) {
         // A negative count is accepted: the reader limits the value to 32 bits and asks for
         // nothing more.
         EXPECT_EQ(p.step_count, -1);
         EXPECT_EQ(p.collaboration_version, 4);
         EXPECT_EQ(p.created_at, at());  // +02:00 converted to UTC
       }},
      {"largest step count", replace(guide_json(""), R"("step_count":0)", R"("step_count":2147483647)"), "",
       [](const Project& p) { EXPECT_EQ(p.step_count, 2147483647); }},
      {"step count twice", guide_json(R"(,"step_count":1)"), "duplicate field `step_count` at line 1 column 189",
       nullptr},
      {"library ids null", guide_json(R"(,"library_ids":null)"),
       "invalid type: null, expected a sequence of strings at line 1 column 190", nullptr},
      {"library id not a string", guide_json(R"(,"library_ids":["a",1])"),
       "invalid type: integer `1`, expected a string at line 1 column 195", nullptr},
      {"title twice", guide_json(R"(,"title":"again")"), "duplicate field `title` at line 1 column 184", nullptr},
      {"id and title missing",
       R"({"created_at":"2024-05-01T10:00:00Z","updated_at":"2024-05-01T10:00:00Z","theme_id":"d","step_count":0,)"
       R"("is_synced":false,"collaboration_version":0})",
       "missing field `id` at line 1 column 148", nullptr},
      {"step count missing",
       R"({"id":"p1","title":"T","created_at":"2024-05-01T10:00:00Z","updated_at":"2024-05-01T10:00:00Z",)"
       R"("theme_id":"default","is_synced":false,"collaboration_version":0})",
       "missing field `step_count` at line 1 column 161", nullptr},
      {"is_synced missing",
       R"({"id":"p1","title":"T","created_at":"2024-05-01T10:00:00Z","updated_at":"2024-05-01T10:00:00Z",)"
       R"("theme_id":"default","step_count":0,"collaboration_version":0})",
       "missing field `is_synced` at line 1 column 158", nullptr},
      {"collaboration version missing",
       R"({"id":"p1","title":"T","created_at":"2024-05-01T10:00:00Z","updated_at":"2024-05-01T10:00:00Z",)"
       R"("theme_id":"default","step_count":0,"is_synced":false})",
       "missing field `collaboration_version` at line 1 column 150", nullptr},
      {"count beyond 32 bits", R"({"step_count":2147483648})",
       "invalid value: integer `2147483648`, expected a 32-bit integer at line 1 column 15", nullptr},
      {"count with a fraction", R"({"step_count":1.0})",
       "invalid type: floating point `1.0`, expected a 32-bit integer at line 1 column 15", nullptr},
      {"count with an exponent", R"({"step_count":1e2})",
       "invalid type: floating point `1e2`, expected a 32-bit integer at line 1 column 15", nullptr},
      {"synced as a number", R"({"is_synced":0})", "invalid type: integer `0`, expected a boolean at line 1 column 14",
       nullptr},
      {"timestamp without offset", R"({"created_at":"2024-05-01 10:00:00"})",
       "invalid value: string \"2024-05-01 10:00:00\", expected an RFC 3339 date-time at line 1 column 15", nullptr},
      {"timestamp not a date", R"({"created_at":"yesterday"})",
       "invalid value: string \"yesterday\", expected an RFC 3339 date-time at line 1 column 15", nullptr},
      {"a string in place of the guide", R"("p1")",
       "invalid type: string \"p1\", expected struct Project at line 1 column 1", nullptr},
      {"null in place of the guide", "null", "invalid type: null, expected struct Project at line 1 column 1", nullptr},
      {"an array in place of the guide", "\n  [1]",
       "invalid type: sequence, expected struct Project at line 2 column 3", nullptr},
      {"broken text", R"({"id": "p1",)", "EOF while parsing an object at line 1 column 13", nullptr},
      {"unterminated string", R"({"id": "p1)", "EOF while parsing a string at line 1 column 11", nullptr},
      {"trailing characters", guide_json("") + " x", "trailing characters at line 1 column 177", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto project = read_project(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(project.ok()) << project.error();
      // The guide is safe to dereference only because the assertion above leaves the test when the
      // read failed.
      if (c.check) c.check(*project);
    } else {
      ASSERT_FALSE(project.ok());
      // The whole message is compared, so wording, line and column are all part of what the reader
      // promises.
      EXPECT_EQ(project.error(), c.error);
    }
  }
}

// Runs project_from_row on real SQLite rows. SetUp stores one guide, and each test picks the
// columns through its own SELECT, which lets it leave out, rename or spoil a single column without
// touching the table.
class ProjectRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = open_migrated(dir_ / "t.db");
    // Plain SQL puts mixed forms in the row: a time with a space and no zone, one with an offset
    // and milliseconds, one in UTC, and a NULL theme. The library link is there so that an empty
    // library list after mapping means the mapper did not look it up.
    exec(pool_,
         "INSERT INTO projects (id, title, description, created_at, updated_at, theme_id, library_id, is_synced, "
         "author_name, collaboration_version, lock_expires_at) VALUES ('p1', 'T', NULL, '2024-05-01 10:00:00', "
         "'2024-05-01T12:00:00.120+02:00', NULL, 'legacy', 1, 'Ann', 5, '2024-05-01T11:00:00+00:00');"
         "INSERT INTO project_libraries VALUES ('p1', 'lib');");
  }

  Result<Project> map(const std::string& select) {
    // The lease is declared before the statement, so the statement is destroyed first, while its
    // connection is still held.
    auto lease = pool_.acquire();
    if (!lease.ok()) return lease.release_error();
    auto stmt = TRY((*lease)->prepare(select));
    // Only the first row is mapped. A failed prepare or step leaves through TRY with its own
    // message, and a select without rows becomes an error too.
    if (!TRY(stmt.step())) return err("no row");
    return models::project_from_row(stmt);
  }

  // Members are destroyed in reverse order, so the pool goes before the directory its database
  // file lives in.
  TempDir dir_;
  Pool pool_;
};

TEST_F(ProjectRowTest, MapsColumnsByName) {
  // The table has no step_count column of its own; the select supplies it, and the mapper finds it
  // by name after the table's columns.
  auto p = map("SELECT p.*, 7 AS step_count FROM projects p");
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p->id, "p1");
  EXPECT_EQ(p->description, std::nullopt);
  EXPECT_EQ(p->created_at, at());                                // SQLite's own form, taken as UTC
  EXPECT_EQ(p->updated_at, at(std::chrono::milliseconds(120)));  // offset converted
  EXPECT_EQ(p->theme_id, "");                                    // NULL is empty text, not "default"
  EXPECT_TRUE(p->library_ids.empty());                           // only the queries fill it
  EXPECT_EQ(p->step_count, 7);
  EXPECT_TRUE(p->is_synced);
  EXPECT_EQ(p->author_name, "Ann");
  EXPECT_EQ(p->collaboration_version, 5);
  // The stored 11:00:00 UTC is one hour after the base time of 10:00:00.
  EXPECT_EQ(p->lock_expires_at, at(std::chrono::hours(1)));
}

TEST_F(ProjectRowTest, MissingAndBadColumns) {
  // The optional text columns shared by the hand-written column lists below. Each list then leaves
  // out just the columns its case is about.
  const std::string rest =
      "author_name, author_machine_id, last_author, last_machine_id, lock_machine_id, lock_display_name, "
      "lock_expires_at";
  struct Case {
    const char* name;
    std::string select;
    std::string error;  // empty: maps
    std::function<void(const Project&)> check;
  };
  // A missing step_count or is_synced falls back to 0 or false, but a missing
  // collaboration_version is an error, while a NULL one reads as 0. When a name occurs twice the
  // first column counts, so a spoiled column is placed before p.*; a value placed after p.* needs
  // a subselect that drops the original. The numbers are one past each end of the 32-bit range,
  // 2147483647 and -2147483648.
  const std::vector<Case> cases = {
      {"no step_count column", "SELECT * FROM projects", "", [](const Project& p) { EXPECT_EQ(p.step_count, 0); }},
      {"no is_synced column",
       "SELECT id, title, description, created_at, updated_at, theme_id, collaboration_version, " + rest +
           " FROM projects",
       "", [](const Project& p) { EXPECT_FALSE(p.is_synced); }},
      {"no collaboration_version column",
       "SELECT id, title, description, created_at, updated_at, theme_id, is_synced, " + rest + " FROM projects",
       "no column found for name: collaboration_version", nullptr},
      {"null collaboration_version",
       "SELECT p.*, NULL AS collaboration_version FROM (SELECT id, title, description, "
       "created_at, updated_at, theme_id, " +
           rest + " FROM projects) p",
       "", [](const Project& p) { EXPECT_EQ(p.collaboration_version, 0); }},
      {"step_count beyond 32 bits", "SELECT p.*, 2147483648 AS step_count FROM projects p",
       "error occurred while decoding column \"step_count\": integer 2147483648 is out of range for a 32-bit integer",
       nullptr},
      {"version beyond 32 bits",
       "SELECT p.*, -2147483649 AS collaboration_version FROM (SELECT id, title, "
       "description, created_at, updated_at, theme_id, " +
           rest + " FROM projects) p",
       "error occurred while decoding column \"collaboration_version\": integer -2147483649 is out of range for a "
       "32-bit integer",
       nullptr},
      {"title as a blob", "SELECT x'41' AS title, p.* FROM projects p",
       "error occurred while decoding column \"title\": mismatched types; expected TEXT, found BLOB", nullptr},
      {"title not UTF-8", "SELECT CAST(x'ff' AS TEXT) AS title, p.* FROM projects p",
       "error occurred while decoding column \"title\": invalid UTF-8 text", nullptr},
      {"is_synced as text", "SELECT 'yes' AS is_synced, p.* FROM projects p",
       "error occurred while decoding column \"is_synced\": mismatched types; expected INTEGER, found TEXT", nullptr},
      {"unreadable expiry", "SELECT 'soon' AS lock_expires_at, p.* FROM projects p",
       "error occurred while decoding column \"lock_expires_at\": invalid timestamp: soon", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Errors in the SQL itself would come back the same way as mapping errors, so the exact
    // message below also shows that the mapper was reached.
    auto p = map(c.select);
    if (c.error.empty()) {
      ASSERT_TRUE(p.ok()) << p.error();
      if (c.check) c.check(*p);
    } else {
      ASSERT_FALSE(p.ok());
      EXPECT_EQ(p.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace tesmora::db
