// The registry of team libraries in the settings table.

#include <gtest/gtest.h>

#include <thread>

#include "collaboration/edit_guard.h"
#include "core/library_registry.h"
#include "db/pool_open.h"
#include "db/settings.h"
#include "support/temp_dir.h"

namespace tesmora::collaboration_test {
namespace {

using namespace collaboration;

// Checks how the list of team libraries is parsed from its JSON text, changed in the settings
// table and used to decide whether an edit needs a team folder check. The tests share one rule: a
// list that cannot be read in full yields no entries, yet a change must not overwrite it and a
// lookup must not take it as permission to skip the check.
TEST(Registry, ParsingIsAllOrNothing) {
  struct Case {
    std::string text;
    std::optional<std::vector<CollaborativeLibrary>> list;
  };
  using L = std::vector<CollaborativeLibrary>;
  // An entry may be an object with its keys in any order or an array of exactly id, name and path.
  // One bad entry makes the whole list nullopt, not a shorter list.
  const std::vector<Case> cases = {
      {"[]", L{}},
      {" [ ] \n", L{}},
      {R"([{"id":"a","name":"A","path":"/t/a"}])", L{{"a", "A", "/t/a"}}},
      {R"([{"path":"/p","extra":{"x":1},"id":"b","name":""}, ["c","C","/c"]])", L{{"b", "", "/p"}, {"c", "C", "/c"}}},
      {R"([{"id":"a","name":"A"}])", std::nullopt},
      {R"([{"id":"a","name":"A","path":"/p"}] x)", std::nullopt},
      {R"([{"id":"a","id":"b","name":"A","path":"/p"}])", std::nullopt},
      {R"([{"id":1,"name":"A","path":"/p"}])", std::nullopt},
      {R"([["a","A"]])", std::nullopt},
      {R"([["a","A","/p","x"]])", std::nullopt},
      {R"({"id":"a"})", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_library_list(c.text), c.list) << c.text;
  EXPECT_EQ(library_list_to_json({{"a", "A \"x\"", "/p"}}), R"([{"id":"a","name":"A \"x\"","path":"/p"}])");
}

TEST(Registry, ChangesRefuseAnUnreadableListAndNeverInterleave) {
  test::TempDir dir;
  auto pool = db::open_local_pool(dir / "tesmora.db").value();
  EXPECT_TRUE(read_library_list(pool).value().empty());

  // An unreadable list reads as empty, but is not overwritten by a change.
  ASSERT_TRUE(db::write_setting(pool, kLibrariesKey, R"([{"id":"a","name":"A","path":"/a"},)").ok());
  EXPECT_TRUE(read_library_list(pool).value().empty());
  auto refused = update_library_list(pool, [](std::vector<CollaborativeLibrary>& list) -> Status {
    list.push_back({"b", "B", "/b"});
    return {};
  });
  EXPECT_EQ(refused.error(), std::string(kUnreadableRegistry));
  // The stored text is still there as written, trailing comma included, so the entry in it is not
  // lost.
  EXPECT_EQ(db::read_setting(pool, kLibrariesKey).value(), R"([{"id":"a","name":"A","path":"/a"},)");

  ASSERT_TRUE(db::delete_setting(pool, kLibrariesKey).ok());
  constexpr int kEach = 25;
  auto adder = [&](char who) {
    for (int i = 0; i < kEach; ++i) {
      // Reading, changing and writing have to be one unit: if both threads started from the same
      // list, the later write would drop the other's entry and the final count would fall below
      // 50.
      ASSERT_TRUE(update_library_list(pool, [&](std::vector<CollaborativeLibrary>& list) -> Status {
                    list.push_back({std::string(1, who) + std::to_string(i), "n", "/p"});
                    return {};
                  }).ok());
    }
  };
  std::thread a(adder, 'a'), b(adder, 'b');
  a.join();
  b.join();
  EXPECT_EQ(read_library_list(pool).value().size(), 2u * kEach);
}

TEST(EditGuard, ATeamLibraryWhoseLookupFailsRefusesInsteadOfSkippingTheCheck) {
  test::TempDir dir;
  auto pool = db::open_local_pool(dir / "tesmora.db").value();
  EXPECT_EQ(edit_guard_library(pool, std::nullopt).value(), std::nullopt);
  EXPECT_EQ(edit_guard_library(pool, "local").value(), std::nullopt);
  // Only the exact text "local" stands for no team library; "Local" is looked up as an id and
  // fails.
  EXPECT_EQ(edit_guard_library(pool, "Local").error(), "Library not found: Local");
  ASSERT_TRUE(db::write_setting(pool, kLibrariesKey, R"([{"id":"t","name":"T","path":"/team"}])").ok());
  EXPECT_EQ(edit_guard_library(pool, "t").value(), std::filesystem::path("/team"));
  ASSERT_TRUE(db::write_setting(pool, kLibrariesKey, "garbage").ok());
  EXPECT_EQ(edit_guard_library(pool, "t").error(), "Library not found: t");
  pool.close();
  // With the pool closed the lookup itself fails, and that has to surface as an error, not as an
  // empty value, which would mean no check is needed.
  EXPECT_FALSE(edit_guard_library(pool, "t").ok());
}

}  // namespace
}  // namespace tesmora::collaboration_test
