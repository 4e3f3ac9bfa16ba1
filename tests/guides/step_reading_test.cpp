// Reading the steps of one guide and of several guides across libraries.

#include <gtest/gtest.h>

#include "guides/guide_core.h"
#include "util/id.h"

namespace tesmora::guides_test {
namespace {

// Keeps the order of the answer and does not sort, so comparing the result with a list also checks
// the order in which the steps came.
std::vector<int> indexes(const Json& steps) {
  std::vector<int> out;
  for (const Json& step : steps) out.push_back(step["order_index"].get<int>());
  return out;
}

// The steps are added as 10003, 1, 5, so neither the order of insertion nor its reverse gives the
// expected 1, 5, 10003.
TEST(GetSteps, AnswersWholeStepsInAscendingOrderWithGapsKept) {
  GuideCore core;
  const std::string guide = core.new_guide();
  const db::Step late = core.add_step(guide, 10003);
  core.add_step(guide, 1);
  core.add_step(guide, 5);
  const Json steps = core.ok("get_steps", {{"projectId", guide}, {"libraryId", "local"}});
  EXPECT_EQ(indexes(steps), (std::vector<int>{1, 5, 10003}));
  // The step with position 10003 comes last and so stands at index 2. Comparing the dumped text
  // means that its fields and values must all be written exactly as step_to_json writes them.
  EXPECT_EQ(steps[2].dump(), db::models::step_to_json(late).dump());
  // A guide that does not exist reads as one without steps; only a library that is not open is an
  // error.
  EXPECT_EQ(core.ok("get_steps", {{"projectId", new_uuid_v4()}}), Json::array());
  EXPECT_EQ(core.error("get_steps", {{"projectId", guide}, {"libraryId", "team9"}}),
            "Library pool not found for ID: team9");
}

TEST(GetSteps, ASharedGuideWithAWorkingCopyIsReadFromIt) {
  GuideCore core;
  db::Pool team = core.add_library_pool("team1");
  const std::string guide = core.new_guide("Shared", "team1");
  core.add_step(guide, 1, false, &team);
  // An ordinary library pool plays the working copy. It counts as one only after it is put into
  // working_pools below.
  db::Pool working = core.add_library_pool("scratch");
  exec(working, "INSERT INTO projects (id, title, created_at, updated_at) VALUES (?, 'W', 'x', 'x')", {guide});
  // Two steps here against one in the team library, so the count alone tells which database was
  // read: 1 before the pool is registered, 2 after.
  core.add_step(guide, 1, false, &working);
  core.add_step(guide, 2, false, &working);
  EXPECT_EQ(core.ok("get_steps", {{"projectId", guide}, {"libraryId", "team1"}}).size(), 1u);
  core.state->pools.working_pools().insert(db::guide_key("team1", guide), working);
  EXPECT_EQ(core.ok("get_steps", {{"projectId", guide}, {"libraryId", "team1"}}).size(), 2u);
}

// Guides of two libraries read in one call, each from its own database.
TEST(GetStepsForProjectIds, ReadsEachGuideFromItsLibraryAllOrNothing) {
  GuideCore core;
  db::Pool team = core.add_library_pool("team1");
  const std::string local_a = core.new_guide("A");
  const std::string local_empty = core.new_guide("Empty");
  const std::string shared = core.new_guide("Shared", "team1");
  // Added in the order 2, 1, so that the check of the positions at the end can tell sorted steps
  // from steps in order of insertion.
  core.add_step(local_a, 2);
  core.add_step(local_a, 1);
  core.add_step(shared, 1, false, &team);
  const std::string unknown = new_uuid_v4();

  struct Case {
    std::string name;
    Json args;
    std::map<std::string, size_t> expected;  // guide -> step count
    // When set, the call must fail with exactly this text, and expected is not looked at.
    std::optional<std::string> error;
  };
  // Guides without steps get no key in the answer, and a repeated id gives one: local_a,
  // local_empty, local_a, unknown ends as the single entry local_a with 2 steps. In the mapping
  // "local" counts as no choice, so the shared guide mapped to it is read from libraryId "team1"
  // and gives 1.
  const std::vector<Case> cases = {
      {"empty list", {{"projectIds", Json::array()}}, {}, {}},
      {"empty guides left out, repeats once",
       {{"projectIds", {local_a, local_empty, local_a, unknown}}},
       {{local_a, 2}},
       {}},
      {"per-guide libraries",
       {{"projectIds", {local_a, shared}}, {"libraryIdsByProject", {{shared, "team1"}, {local_a, "local"}}}},
       {{local_a, 2}, {shared, 1}},
       {}},
      {"\"local\" falls back to libraryId",
       {{"projectIds", {shared}}, {"libraryId", "team1"}, {"libraryIdsByProject", {{shared, "local"}}}},
       {{shared, 1}},
       {}},
      {"the shared guide is not in the local library", {{"projectIds", {shared}}}, {}, {}},
      {"one malformed id", {{"projectIds", {local_a, "{bad}", shared}}}, {}, "Invalid identifier format."},
      {"one closed library",
       {{"projectIds", {local_a, shared}}, {"libraryIdsByProject", {{shared, "gone"}}}},
       {},
       "Library pool not found for ID: gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Uses call, which hands back success or error, since the table holds both kinds.
    auto result = core.call("get_steps_for_project_ids", c.args);
    if (c.error) {
      // The failing cases also list local_a, which could be read; the call still gives an error
      // and no partial answer.
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), *c.error);
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error();
    // Checked for the empty answers too: no guides means an empty object, not null or an array.
    ASSERT_TRUE(result->is_object());
    std::map<std::string, size_t> got;
    for (const auto& [id, steps] : result->items()) got[id] = steps.size();
    EXPECT_EQ(got, c.expected);
  }
  const Json both = core.ok("get_steps_for_project_ids", {{"projectIds", {local_a}}});
  EXPECT_EQ(indexes(both[local_a]), (std::vector<int>{1, 2}));
  // The library of a guide must be text, so the number 3 is refused while the arguments are read.
  // Only part of the message is looked for.
  EXPECT_NE(
      core.error("get_steps_for_project_ids", {{"projectIds", {local_a}}, {"libraryIdsByProject", {{local_a, 3}}}})
          .find("invalid args `libraryIdsByProject`"),
      std::string::npos);
}

}  // namespace
}  // namespace tesmora::guides_test
