// The step record: row mapping, both JSON forms and both readers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "db/models/json_writer.h"
#include "db/models/step.h"
#include "db/queries/step_queries.h"
#include "db/record_fixtures.h"
#include "db/sql_helpers.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

using models::JsonReader;
using nlohmann::ordered_json;
using tesmora::test::TempDir;
using namespace test;

std::string compact(const Step& s) {
  std::string out;
  models::serialize_step_compact(s, out);
  return out;
}

// Reads straight from the text, so errors carry a line and column, and trailing text is refused.
Result<Step> read_step_text(std::string_view text) {
  return read_text(text, [](JsonReader& r) { return models::deserialize_step(r); });
}

// Parses to a JSON value first, so text positions are gone by the time the step is read.
Result<Step> read_step_value(std::string_view text) {
  return models::deserialize_step_value(ordered_json::parse(text));
}

// Compares whole strings, so a renamed, dropped or reordered key fails. Absent optionals are
// written as null, while click_x 0 and an empty description keep their values.
TEST(StepJson, CompactFormHasEveryKeyInOrder) {
  EXPECT_EQ(compact(bare_step()),
            R"({"id":"s1","project_id":"p1","order_index":1,"action_type":null,"instruction_raw":null,)"
            R"("instruction_edited":null,"window_title":null,"process_name":null,"image_path":"NONE",)"
            R"("click_x":null,"click_y":null,"is_masked":false,"description":null,"viewport_zoom":null,)"
            R"("viewport_x":null,"viewport_y":null})");
  EXPECT_EQ(compact(full_step()),
            R"({"id":"5d0b7a1e-7d7e-4f5a-a1a4-0e6b1c2d3e4f","project_id":"p1","order_index":2147483647,)"
            R"("action_type":"click","instruction_raw":"Click \"OK\"","instruction_edited":"Press OK ✓",)"
            R"("window_title":"Dialog","process_name":"app.exe","image_path":"projects/p1/images/1f0c.png",)"
            R"("click_x":0,"click_y":-1,"is_masked":true,"description":"","viewport_zoom":0.1,"viewport_x":-20,)"
            R"("viewport_y":40})");
  std::string list;
  models::serialize_steps_compact({}, list);
  EXPECT_EQ(list, "[]");
}

// Zoom needs a form that reads back to the same double: 2.0 / 3.0 is written 0.6666666666666666,
// and 1.0 keeps its decimal point. JSON has no NaN or infinity, so those become null and read back
// as no zoom.
TEST(StepJson, ZoomIsTheShortestRoundTripOrNull) {
  struct Case {
    double zoom;
    const char* written;
  };
  const std::vector<Case> cases = {
      {1.0, "1.0"},
      {0.5, "0.5"},
      {2.0 / 3.0, "0.6666666666666666"},
      {1080.0 / 1440.0, "0.75"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Step s = bare_step();
    s.viewport_zoom = c.zoom;
    std::string text = compact(s);
    // The closing comma marks the end of the number, so 0.5 cannot match the start of 0.55. It is
    // there because viewport_x follows in the compact form.
    EXPECT_NE(text.find(std::string("\"viewport_zoom\":") + c.written + ","), std::string::npos) << text;
    auto back = read_step_text(text);
    ASSERT_TRUE(back.ok()) << back.error();
    if (std::isfinite(c.zoom)) {
      EXPECT_EQ(back->viewport_zoom, c.zoom);
    } else {
      EXPECT_EQ(back->viewport_zoom, std::nullopt);
    }
  }
}

// The steps land after the project member already there, as ordered_json keeps insertion order.
TEST(StepJson, PrettyFormInsideTheProjectFile) {
  Step s = bare_step();
  s.viewport_zoom = 1.0;
  std::vector<Step> steps = {s};
  ordered_json file = ordered_json::object();
  file["project"] = ordered_json::object();
  models::serialize_step(file, "steps", steps);
  EXPECT_EQ(models::dump_pretty(file),
            "{\n"
            "  \"project\": {},\n"
            "  \"steps\": [\n"
            "    {\n"
            "      \"id\": \"s1\",\n"
            "      \"project_id\": \"p1\",\n"
            "      \"order_index\": 1,\n"
            "      \"action_type\": null,\n"
            "      \"instruction_raw\": null,\n"
            "      \"instruction_edited\": null,\n"
            "      \"window_title\": null,\n"
            "      \"process_name\": null,\n"
            "      \"image_path\": \"NONE\",\n"
            "      \"click_x\": null,\n"
            "      \"click_y\": null,\n"
            "      \"is_masked\": false,\n"
            "      \"description\": null,\n"
            "      \"viewport_zoom\": 1.0,\n"
            "      \"viewport_x\": null,\n"
            "      \"viewport_y\": null\n"
            "    }\n"
            "  ]\n"
            "}");
  // An empty list still gives the key with an empty array, not a missing member.
  ordered_json empty = ordered_json::object();
  models::serialize_step(empty, "steps", {});
  EXPECT_EQ(models::dump_pretty(empty), "{\n  \"steps\": []\n}");
}

TEST(StepJson, BothFormsReadBackEqual) {
  // An empty image_path must stay empty and not turn into NONE, the text that bare_step uses.
  Step empty_path = bare_step();
  empty_path.image_path = "";
  for (const Step& s : {full_step(), bare_step(), empty_path}) {
    SCOPED_TRACE(compact(s));
    auto from_value = read_step_value(compact(s));
    ASSERT_TRUE(from_value.ok()) << from_value.error();
    EXPECT_EQ(*from_value, s);
    EXPECT_EQ(from_value->image_path, s.image_path);

    ordered_json file = ordered_json::object();
    // Two copies make the reader cross from one array element to the next.
    std::vector<Step> list = {s, s};
    models::serialize_step(file, "steps", list);
    std::string pretty = models::dump_pretty(file);
    JsonReader reader(pretty);
    std::vector<Step> back;
    // The file has one member, steps, so the callback ignores the name it is given and goes
    // straight to the array.
    auto status = reader.read_object("project file", [&](std::string_view) {
      return reader.read_array("steps", [&]() -> Status {
        back.push_back(TRY(models::deserialize_step(reader)));
        return {};
      });
    });
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(back, list);
  }
}

// The members text must be empty or begin with a comma, since it is placed right after the last
// required member.
std::string step_json(const std::string& members) {
  return R"({"id":"s1","project_id":"p1","order_index":1,"image_path":"NONE","is_masked":false)" + members + "}";
}

// Both readers follow one set of rules; only the text reader adds the place
// of the fault, and only it can meet a key twice.
TEST(StepJson, ReadersAcceptOnlyWhatTheRecordAllows) {
  // Each text goes through both readers. Where error is empty, both must succeed with equal steps;
  // otherwise the value reader gives error alone and the text reader gives error followed by
  // position.
  struct Case {
    const char* name;
    std::string text;
    std::string error;     // value reader; empty: both succeed
    std::string position;  // what the text reader adds
    std::function<void(const Step&)> check;
  };
  // A wrong type is reported at the value, so the 1 in {"is_masked":1} is at column 14, and it
  // wins over the fields that are missing too. A missing field is known only once the object
  // closes: without is_masked the text is 65 characters long and the column is 66. When two are
  // missing, the first in record order is named. Unknown keys are skipped with their nested
  // values.
  const std::vector<Case> cases = {
      {"required only", step_json(""), "", "", [](const Step& s) { EXPECT_EQ(s, bare_step()); }},
      {"page's own extra keys", step_json(R"(,"imageDataUrl":"data:...","x":{"y":[true,null]})"), "", "",
       [](const Step& s) { EXPECT_EQ(s, bare_step()); }},
      {"zoom from an integer", step_json(R"(,"viewport_zoom":2)"), "", "",
       [](const Step& s) { EXPECT_EQ(s.viewport_zoom, 2.0); }},
      {"largest and negative integers", step_json(R"(,"click_x":2147483647,"click_y":-1)"), "", "",
       [](const Step& s) {
         EXPECT_EQ(s.click_x, 2147483647);
         EXPECT_EQ(s.click_y, -1);
       }},
      {"is_masked missing", R"({"id":"s1","project_id":"p1","order_index":1,"image_path":"NONE"})",
       "missing field `is_masked`", " at line 1 column 66", nullptr},
      {"order_index and image_path missing", R"({"id":"s1","project_id":"p1","is_masked":true})",
       "missing field `order_index`", " at line 1 column 47", nullptr},
      {"camelCase key", R"({"id":"s1","project_id":"p1","orderIndex":1,"image_path":"NONE","is_masked":false})",
       "missing field `order_index`", " at line 1 column 83", nullptr},
      {"is_masked as 1", R"({"is_masked":1})", "invalid type: integer `1`, expected a boolean", " at line 1 column 14",
       nullptr},
      {"order_index beyond 32 bits", R"({"order_index":2147483648})",
       "invalid value: integer `2147483648`, expected a 32-bit integer", " at line 1 column 16", nullptr},
      {"click_x written 12.0", R"({"click_x":12.0})", "invalid type: floating point `12.0`, expected a 32-bit integer",
       " at line 1 column 12", nullptr},
      {"zoom as text", R"({"viewport_zoom":"2"})", "invalid type: string \"2\", expected a number",
       " at line 1 column 18", nullptr},
      {"a string in place of the step", R"("s1")", "invalid type: string \"s1\", expected struct Step",
       " at line 1 column 1", nullptr},
      {"null in place of the step", "null", "invalid type: null, expected struct Step", " at line 1 column 1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto by_value = read_step_value(c.text);
    auto by_text = read_step_text(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(by_value.ok()) << by_value.error();
      ASSERT_TRUE(by_text.ok()) << by_text.error();
      EXPECT_EQ(*by_value, *by_text);
      if (c.check) c.check(*by_value);
    } else {
      ASSERT_FALSE(by_value.ok());
      ASSERT_FALSE(by_text.ok());
      EXPECT_EQ(by_value.error(), c.error);
      EXPECT_EQ(by_text.error(), c.error + c.position);
    }
  }

  // A repeated key: the parsed value keeps the last one, the text is refused.
  std::string twice = step_json(R"(,"order_index":5)");
  auto by_value = read_step_value(twice);
  ASSERT_TRUE(by_value.ok()) << by_value.error();
  EXPECT_EQ(by_value->order_index, 5);
  auto by_text = read_step_text(twice);
  ASSERT_FALSE(by_text.ok());
  // The column is that of the second value: the repeated key takes columns 84 to 96, the colon 97,
  // and the 5 stands at 98.
  EXPECT_EQ(by_text.error(), "duplicate field `order_index` at line 1 column 98");
}

// Gives each test its own migrated database and reads rows back through step_from_row. The pool is
// declared after the directory, so it is destroyed first.
class StepRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = open_migrated(dir_ / "t.db");
    // The step rows in these tests all name project p1, so its guide row goes in first.
    exec(pool_, "INSERT INTO projects (id, title) VALUES ('p1', 'T')");
  }
  // Maps the first row of the select. TRY passes on a failure at any stage, so the caller sees the
  // error of the lease, the statement, the step or the mapping; an empty result becomes the error
  // "no row".
  Result<Step> map(const std::string& select) {
    auto lease = TRY(pool_.acquire());
    auto stmt = TRY(lease->prepare(select));
    if (!TRY(stmt.step())) return err("no row");
    return models::step_from_row(stmt);
  }
  TempDir dir_;
  Pool pool_;
};

TEST_F(StepRowTest, WrittenRowMapsBackEqual) {
  for (const Step& s : {full_step(), bare_step()}) {
    {
      // The block gives this lease up before map asks the pool for one of its own.
      auto lease = pool_.acquire();
      ASSERT_TRUE(lease.ok());
      auto inserted = insert_step_row(**lease, s);
      ASSERT_TRUE(inserted.ok()) << inserted.error();
    }
    auto back = map("SELECT * FROM steps WHERE id = '" + s.id + "'");
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);
  }
  // Bound as their storage types: the integer flag, REAL zoom, NULL for none.
  EXPECT_EQ(query(pool_,
                  "SELECT typeof(is_masked), typeof(viewport_zoom), typeof(click_x), typeof(description) "
                  "FROM steps ORDER BY id"),
            (Rows{{"integer", "real", "integer", "text"}, {"integer", "null", "null", "null"}}));
}

// Flags and out-of-range positions are adapted, while a value of the wrong storage type is an
// error that names the column and both types.
TEST_F(StepRowTest, StoredValuesThatDoNotFit) {
  struct Case {
    const char* name;
    const char* values;  // id, order_index, image_path, click_x, is_masked, viewport_zoom
    std::string error;   // empty: maps
    std::function<void(const Step&)> check;
  };
  // SQLite column types are affinities, so a value that cannot be converted is stored as it came:
  // 1.5 stays REAL and 'left' stays TEXT, while a 2 in viewport_zoom becomes 2.0. The position
  // -2147483649 is one below the 32-bit range and is held at -2147483648.
  const std::vector<Case> cases = {
      {"NULL is_masked", "'a', 1, 'NONE', NULL, NULL, 2", "",
       [](const Step& s) {
         EXPECT_FALSE(s.is_masked);
         EXPECT_EQ(s.viewport_zoom, 2.0);  // REAL affinity
       }},
      {"any non-zero flag", "'a', 1, 'NONE', NULL, 7, NULL", "", [](const Step& s) { EXPECT_TRUE(s.is_masked); }},
      // A position beyond 32 bits cannot make its guide unreadable: held at
      // the range's end, where its order puts it anyway.
      {"order beyond 32 bits", "'a', 9223372036854775807, 'NONE', NULL, 0, NULL", "",
       [](const Step& s) { EXPECT_EQ(s.order_index, 2147483647); }},
      {"order below 32 bits", "'a', -2147483649, 'NONE', NULL, 0, NULL", "",
       [](const Step& s) { EXPECT_EQ(s.order_index, -2147483648); }},
      {"order stored as real", "'a', 1.5, 'NONE', NULL, 0, NULL",
       "error occurred while decoding column \"order_index\": mismatched types; expected INTEGER, found REAL", nullptr},
      {"click stored as text", "'a', 1, 'NONE', 'left', 0, NULL",
       "error occurred while decoding column \"click_x\": mismatched types; expected INTEGER, found TEXT", nullptr},
      {"flag stored as text", "'a', 1, 'NONE', NULL, 'yes', NULL",
       "error occurred while decoding column \"is_masked\": mismatched types; expected INTEGER, found TEXT", nullptr},
      {"zoom stored as text", "'a', 1, 'NONE', NULL, 0, 'wide'",
       "error occurred while decoding column \"viewport_zoom\": mismatched types; expected REAL, found TEXT", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reuses the id 'a' and map reads the first row, so the previous row must go.
    exec(pool_, "DELETE FROM steps");
    exec(pool_, std::string("INSERT INTO steps (id, order_index, image_path, click_x, is_masked, viewport_zoom, "
                            "project_id) VALUES (") +
                    c.values + ", 'p1')");
    auto s = map("SELECT * FROM steps");
    if (c.error.empty()) {
      ASSERT_TRUE(s.ok()) << s.error();
      // Called without a null test, so a case with an empty error must bring a check.
      c.check(*s);
    } else {
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.error(), c.error);
    }
  }
  // The row of the last case is still in the table, so map gets past its "no row" test. Columns
  // are looked up by name, and action_type is the first one this select lacks.
  auto missing = map("SELECT id, project_id, order_index FROM steps");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "no column found for name: action_type");
}

}  // namespace
}  // namespace tesmora::db
