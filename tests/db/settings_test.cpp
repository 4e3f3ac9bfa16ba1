// The settings table through read_setting, write_setting and delete_setting.

#include <fstream>

#include <gtest/gtest.h>

#include "db/settings.h"
#include "db/sql_helpers.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

using std::optional;
using std::string;
using tesmora::test::TempDir;

// All pairs are written before the first is read, so a write that disturbed another key would
// show. Comparing with a filled optional tells a stored empty value from an absent key.
TEST(Settings, ValuesComeBackByteForByte) {
  TempDir dir;
  Pool pool = test::open_migrated(dir / "t.db");
  // The quotes in the quote'key pair would break a statement that had them pasted into its SQL
  // text.
  const std::vector<std::pair<string, string>> cases = {
      {"app_theme", "dark"},
      {"empty", ""},
      {"blanks", "  padded \t"},
      {"lines", "one\r\ntwo\nthree"},
      {"unicode", "Zoë — 日本語 🚀"},
      {"json_json", R"({"a":[1,2],"b":"x"})"},
      {"quote'key", "value'); DROP TABLE settings; --"},
      {"", "empty key is an ordinary key here"},
  };
  for (const auto& [key, value] : cases) ASSERT_TRUE(write_setting(pool, key, value).ok());
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE(key);
    auto read = read_setting(pool, key);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, optional<string>(value));
  }
}

TEST(Settings, AbsentRewrittenCaseSensitiveAndDeleted) {
  TempDir dir;
  Pool pool = test::open_migrated(dir / "t.db");
  EXPECT_EQ(*read_setting(pool, "never"), std::nullopt);

  ASSERT_TRUE(write_setting(pool, "app_theme", "light").ok());
  ASSERT_TRUE(write_setting(pool, "app_theme", "dark").ok());
  // Raw SQL shows the table itself: two writes to one key must leave one row, and an added
  // duplicate would give a second entry here.
  EXPECT_EQ(test::query(pool, "SELECT value FROM settings WHERE key = 'app_theme'"), (test::Rows{{"dark"}}));
  EXPECT_EQ(*read_setting(pool, "App_Theme"), std::nullopt);

  ASSERT_TRUE(delete_setting(pool, "app_theme").ok());
  EXPECT_EQ(*read_setting(pool, "app_theme"), std::nullopt);
  EXPECT_TRUE(delete_setting(pool, "app_theme").ok());
}

// The row goes in by raw SQL because write_setting is given text, not NULL. A present row with
// NULL gives an empty string, while nullopt stands for a missing row.
TEST(Settings, NullValueReadsAsEmptyText) {
  TempDir dir;
  Pool pool = test::open_migrated(dir / "t.db");
  test::exec(pool, "INSERT INTO settings (key, value) VALUES ('k', NULL)");
  EXPECT_EQ(*read_setting(pool, "k"), optional<string>(""));
}

// open_raw skips the migration, so the settings table does not exist; read, write and delete must
// each pass on the database's own message.
TEST(Settings, MissingTableIsAnErrorNotAbsent) {
  TempDir dir;
  Pool pool = test::open_raw(dir / "unmigrated.db");
  const string expected = "error returned from database: (code: 1) no such table: settings";
  auto read = read_setting(pool, "k");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), expected);
  EXPECT_EQ(write_setting(pool, "k", "v").error(), expected);
  EXPECT_EQ(delete_setting(pool, "k").error(), expected);
}

TEST(Settings, APeekReadsTheFileWithoutCreatingOrChangingIt) {
  TempDir dir;
  const auto missing = dir / "missing.db";
  EXPECT_TRUE(peek_settings(missing, {"app_theme"}).empty());
  EXPECT_FALSE(std::filesystem::exists(missing));

  const auto file = dir / "t.db";
  {
    Pool pool = test::open_migrated(file);
    ASSERT_TRUE(write_setting(pool, "app_theme", "dark").ok());
    ASSERT_TRUE(write_setting(pool, "app_locale", "nl").ok());
    ASSERT_TRUE(write_setting(pool, "other", "x").ok());
    // Closed before the peek, so the file is read with this pool no longer open on it.
    pool.close();
  }
  // A requested key with no row is left out of the map, and the stored key other is not returned
  // because it was not asked for.
  EXPECT_EQ(peek_settings(file, {"app_theme", "app_locale", "absent"}),
            (std::map<string, string>{{"app_theme", "dark"}, {"app_locale", "nl"}}));

  // Not a database at all: nothing, and the file stays as it was.
  const auto junk = dir / "junk.db";
  { std::ofstream(junk) << "not a database"; }
  EXPECT_TRUE(peek_settings(junk, {"app_theme"}).empty());
  EXPECT_EQ(std::filesystem::file_size(junk), 14u);
}

}  // namespace
}  // namespace tesmora::db
