// Reordering steps: the page's whole renumbered list, and a list of ids.

#include <gtest/gtest.h>

#include "db/pool_open.h"
#include "guides/guide_core.h"
#include "util/id.h"

namespace tesmora::guides_test {
namespace {

// Each step goes out with whatever step_to_json writes for it, so a case that needs an element
// with a field missing has to erase it from the finished list.
Json steps_arg(const std::vector<db::Step>& steps) {
  Json list = Json::array();
  for (const db::Step& s : steps) list.push_back(db::models::step_to_json(s));
  return list;
}

// Pairs by index: the step at i gets positions[i], so positions needs at least as many entries as
// steps. The steps are taken by value, which leaves the caller's own copies with their old
// order_index, ready to be compared with the rows after a call.
std::vector<db::Step> renumbered(std::vector<db::Step> steps, const std::vector<int32_t>& positions) {
  for (size_t i = 0; i < steps.size(); ++i) steps[i].order_index = positions[i];
  return steps;
}

// The version goes up once for each step sent, not once for the call: five steps take a new guide
// from 0 to 5. reorder_steps differs here, with one touch for the whole list.
TEST(UpdateStepOrder, WritesEveryFieldOfEverySentStepAndTouchesOncePerStep) {
  GuideCore core;
  const std::string guide = core.new_guide();
  std::vector<db::Step> steps;
  for (int32_t i = 1; i <= 5; ++i) steps.push_back(core.add_step(guide, i));
  // The last step moves to the front: steps[4] gets position 1, steps[0] gets 2, and so on to
  // steps[3] with 5. That changes the position of all five rows.
  std::vector<db::Step> sent = renumbered({steps[4], steps[0], steps[1], steps[2], steps[3]}, {1, 2, 3, 4, 5});
  // Fields other than the position are changed too, because the call stores the whole step as sent
  // and not only its place.
  sent[0].instruction_edited = "Edited";
  sent[0].viewport_zoom = 1.5;
  sent[1].action_type.reset();  // a missing field clears its column
  core.ok("update_step_order", {{"steps", steps_arg(sent)}, {"libraryId", "local"}});
  // Whole rows are compared, which covers the edited text, the zoom, the cleared action_type and
  // the new position in one check.
  for (const db::Step& s : sent) EXPECT_EQ(core.step_row(s.id), s);
  EXPECT_EQ(core.stamp(guide).collaboration_version, 5);
}

// Positions are neither closed up nor made unique: 10, 20, 20 is stored just so, and two steps of
// one guide may share a place.
TEST(UpdateStepOrder, StoresPositionsAsSentWithGapsAndRepeats) {
  GuideCore core;
  const std::string guide = core.new_guide();
  std::vector<db::Step> steps = {core.add_step(guide, 1), core.add_step(guide, 2), core.add_step(guide, 3)};
  core.ok("update_step_order", {{"steps", steps_arg(renumbered(steps, {10, 20, 20}))}});
  EXPECT_EQ(core.step_row(steps[0].id)->order_index, 10);
  EXPECT_EQ(core.step_row(steps[1].id)->order_index, 20);
  EXPECT_EQ(core.step_row(steps[2].id)->order_index, 20);
}

// Refusals before or during the writes leave every row as it was.
TEST(UpdateStepOrder, AFailingCallWritesNothing) {
  struct Case {
    std::string name;
    // A function and not a ready value, because every case starts a new core and the step ids
    // exist only once its steps are added.
    std::function<Json(std::vector<db::Step>)> args;
    // The start of the expected message; whatever follows it in the real one is not compared.
    std::string error;
  };
  const std::vector<Case> cases = {
      {"malformed id in the last element",
       [](std::vector<db::Step> s) {
         // The bad id sits in the second element while the first is well formed and carries the
         // new position 9. If elements were checked and written one at a time, the first row would
         // already have changed.
         s[1].id = "x";
         return Json{{"steps", steps_arg(renumbered(s, {9, 8}))}};
       },
       "Invalid identifier format."},
      {"the database is chosen before the identifiers are checked",
       [](std::vector<db::Step> s) {
         // Two things are wrong in this call, the id and the library. The expected message names
         // the library, which pins the order of the two checks.
         s[1].id = "x";
         return Json{{"steps", steps_arg(s)}, {"libraryId", "closed"}};
       },
       "Library pool not found for ID: closed"},
      {"an element without is_masked",
       [](std::vector<db::Step> s) {
         Json list = steps_arg(renumbered(s, {9, 8}));
         // The first element stays complete, so this also shows that one incomplete element
         // refuses the whole list.
         list[1].erase("is_masked");
         return Json{{"steps", list}};
       },
       "invalid args `steps` for command `update_step_order`: missing field `is_masked`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuideCore core;
    const std::string guide = core.new_guide();
    std::vector<db::Step> steps = {core.add_step(guide, 1), core.add_step(guide, 2)};
    const std::string error = core.error("update_step_order", c.args(steps));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    // These are the steps as they were added, with positions 1 and 2; the cases change only their
    // own copies.
    for (const db::Step& s : steps) EXPECT_EQ(core.step_row(s.id), s);
    EXPECT_EQ(core.stamp(guide).collaboration_version, 0);
  }
  GuideCore core;
  // An empty list is answered with null before any database is chosen: the library "closed", which
  // is an error in the case above, goes unnoticed here.
  EXPECT_EQ(core.ok("update_step_order", {{"steps", Json::array()}, {"libraryId", "closed"}}), nullptr);
}

// All steps or none: a lock refusal at the second guide rolls back the first.
TEST(UpdateStepOrder, ALockedLaterGuideRollsBackTheEarlierSteps) {
  GuideCore core;
  const std::string free_guide = core.new_guide("Free");
  const std::string locked_guide = core.new_guide("Locked");
  db::Step a = core.add_step(free_guide, 1);
  db::Step b = core.add_step(locked_guide, 1);
  core.lock_guide(locked_guide, std::chrono::minutes(5));
  // Step a comes first in the list and its guide is free, so the refusal is met only when b's
  // guide is reached.
  EXPECT_EQ(core.error("update_step_order", {{"steps", steps_arg(renumbered({a, b}, {7, 8}))}}),
            "Project is locked by another user.");
  // Position 1 and not 7, and the version below is 0 and not 1: both the step's row and the touch
  // of its guide are undone.
  EXPECT_EQ(core.step_row(a.id), a);
  EXPECT_EQ(core.stamp(free_guide).collaboration_version, 0);
}

// A step is matched by id and guide together: naming another guide reaches
// no row, so a step cannot be rewritten through a guide the page may edit.
TEST(UpdateStepOrder, AStepSentUnderAnotherGuideChangesNoRow) {
  GuideCore core;
  const std::string owner = core.new_guide("Owner");
  const std::string other = core.new_guide("Other");
  const db::Step step = core.add_step(owner, 1, true);
  // Keeps the real step's id and changes the guide it claims to belong to, together with two
  // fields whose change would show up in the row.
  db::Step forged = step;
  forged.project_id = other;
  forged.order_index = 99;
  forged.image_path = "tesmora.db";
  core.ok("update_step_order", {{"steps", steps_arg({forged})}});
  EXPECT_EQ(core.step_row(step.id), step);
  EXPECT_EQ(core.stamp(owner).collaboration_version, 0);
  // A step id that names no row still touches the guide named.
  EXPECT_EQ(core.stamp(other).collaboration_version, 1);
}

// A listed step gets its index in the list plus one, written in list order, so a later mention
// wins: for {0, 1, 0} step a gets 1, b gets 2, then a gets 3, while c keeps 30. An id of another
// guide still uses up its place: for {-1, 2} the foreign step stands at 1 and c gets 2.
TEST(ReorderSteps, GivesListedStepsTheirListPositionsInOneTouch) {
  struct Case {
    std::string name;
    std::vector<int> list;          // indexes into the guide's steps; -1: another guide's step
    std::vector<int32_t> expected;  // positions of steps a, b, c afterwards
  };
  const std::vector<Case> cases = {
      {"c, a, b", {2, 0, 1}, {2, 3, 1}},
      {"unlisted steps keep their positions", {1}, {10, 1, 30}},
      {"an id listed twice ends at its later place", {0, 1, 0}, {3, 2, 30}},
      {"another guide's step is left alone", {-1, 2}, {10, 20, 2}},
      {"empty list", {}, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuideCore core;
    const std::string guide = core.new_guide();
    const std::string other = core.new_guide("Other");
    const db::Step foreign = core.add_step(other, 5);
    std::vector<db::Step> steps = {core.add_step(guide, 10), core.add_step(guide, 20), core.add_step(guide, 30)};
    Json ids = Json::array();
    for (int i : c.list) ids.push_back(i < 0 ? foreign.id : steps[static_cast<size_t>(i)].id);
    core.ok("reorder_steps", {{"projectId", guide}, {"stepIds", ids}});
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(core.step_row(steps[i].id)->order_index, c.expected[i]);
    EXPECT_EQ(core.step_row(foreign.id), foreign);
    // One touch whatever the list holds, the empty list and the list with a foreign id included.
    EXPECT_EQ(core.stamp(guide).collaboration_version, 1);
    EXPECT_EQ(core.stamp(other).collaboration_version, 0);
  }
}

// A working copy's pool has one connection; the lock checks inside the
// transaction must use it rather than wait for a second one.
TEST(StepOrder, WorksOnAWorkingCopyOfOneConnection) {
  GuideCore core;
  core.add_library_pool("team1");
  core.register_team_folder("team1");  // no lock file: this machine may edit
  const std::string guide = new_uuid_v4();
  auto working = db::create_working_pool(core.dir.path() / "working" / (guide + ".db"));
  ASSERT_TRUE(working.ok()) << working.error();
  // The test depends on this limit: with a second connection to hand, a lock check made outside
  // the transaction would not have to wait.
  ASSERT_EQ(working->options().max_connections, 1u);
  exec(*working, "INSERT INTO projects (id, title, created_at, updated_at) VALUES (?, 'W', 'x', 'x')", {guide});
  // From here on, calls that name this guide with library "team1" are served by the working copy.
  // The key joins library and guide, so both must match.
  core.state->pools.working_pools().insert(db::guide_key("team1", guide), *working);
  const db::Step a = core.add_step(guide, 1, false, &*working);
  const db::Step b = core.add_step(guide, 2, false, &*working);

  core.ok("reorder_steps", {{"projectId", guide}, {"stepIds", {b.id, a.id}}, {"libraryId", "team1"}});
  // Each entry of order_of is the step id, "@" and the position, in reading order.
  EXPECT_EQ(core.order_of(guide, &*working), (std::vector<std::string>{b.id + "@1", a.id + "@2"}));
  core.ok("update_step_order", {{"steps", steps_arg(renumbered({a, b}, {1, 2}))}, {"libraryId", "team1"}});
  EXPECT_EQ(core.order_of(guide, &*working), (std::vector<std::string>{a.id + "@1", b.id + "@2"}));
  core.ok("update_step_instruction",
          {{"id", a.id}, {"projectId", guide}, {"instruction", "x"}, {"libraryId", "team1"}});
  // One touch from reorder_steps, two from update_step_order with its two steps and one from the
  // instruction make 4.
  EXPECT_EQ(core.stamp(guide, &*working).collaboration_version, 4);
}

}  // namespace
}  // namespace tesmora::guides_test
