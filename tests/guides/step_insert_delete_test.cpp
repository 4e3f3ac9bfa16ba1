// Inserting a blank step at a position, and deleting a step with its screenshot.

#include <gtest/gtest.h>

#include <limits>

#include "guides/guide_core.h"
#include "util/id.h"

namespace tesmora::guides_test {
namespace {

// Checks how inserting and deleting steps treats the positions of the others: an insert moves
// every step at or after the position up by one, and a delete leaves its gap open. Positions are
// 32-bit, so this largest value marks where a shift has to be refused as a whole. The tests
// compare rows, screenshots and the guide's version before and after.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Reads the positions in the order the steps were added, not sorted, so each number can be tied to
// its step. Every step must still exist, because the row is dereferenced unchecked.
std::vector<int32_t> positions(GuideCore& core, const std::vector<db::Step>& steps) {
  std::vector<int32_t> out;
  for (const db::Step& s : steps) out.push_back(core.step_row(s.id)->order_index);
  return out;
}

TEST(InsertEmptyStep, OpensAGapOfOneAtThePosition) {
  struct Case {
    std::string name;
    std::vector<int32_t> before;
    int32_t at;
    std::vector<int32_t> after;
  };
  // Inserting at 4 into {1, 4, 9} gives {1, 5, 10}: gaps move along and are neither closed nor
  // used up. Position kMax - 1 still works because its step moves to kMax exactly. Inserting at
  // kMax above a step at 5 moves nothing, so nothing can overflow.
  const std::vector<Case> cases = {
      {"into an empty guide", {}, 1, {}},
      {"above every step", {1, 2, 3}, 7, {1, 2, 3}},
      {"at an existing step", {1, 2, 3}, 2, {1, 3, 4}},
      {"across gaps left by deletions", {1, 4, 9}, 4, {1, 5, 10}},
      {"at 0 moves every step", {1, 2}, 0, {2, 3}},
      {"at a negative index", {-5, 1}, -5, {-4, 2}},
      {"the last position that still fits", {kMax - 1}, kMax - 1, {kMax}},
      {"at the largest index above every step", {5}, kMax, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuideCore core;
    const std::string guide = core.new_guide();
    std::vector<db::Step> steps;
    for (int32_t i : c.before) steps.push_back(core.add_step(guide, i));
    const Json step =
        core.ok("insert_empty_step", {{"projectId", guide}, {"orderIndex", c.at}, {"actionType", "step"}});
    EXPECT_EQ(positions(core, steps), c.after);
    // The new step takes the requested position itself, even when that leaves a gap below it, as 7
    // does after 3.
    EXPECT_EQ(step["order_index"], c.at);
    EXPECT_EQ(core.step_row(step["id"].get<std::string>())->order_index, c.at);
  }
}

TEST(InsertEmptyStep, AnswersTheBlankStepAsStored) {
  // The action type is free text: an unlisted or empty kind is stored as sent. The instruction is
  // built from it, so the empty kind gives "New " with its trailing space.
  for (const std::string kind : {"step", "information", "click", ""}) {
    GuideCore core;
    const std::string guide = core.new_guide();
    const Json step = core.ok("insert_empty_step", {{"projectId", guide}, {"orderIndex", 1}, {"actionType", kind}});
    const std::string id = step.value("id", "");
    EXPECT_TRUE(is_canonical_uuid(id));
    // A blank step's image_path is the text "NONE" and not null, unlike the other fields it has no
    // value for.
    const Json expected = {{"id", id},
                           {"project_id", guide},
                           {"order_index", 1},
                           {"action_type", kind},
                           {"instruction_raw", "New " + kind},
                           {"instruction_edited", nullptr},
                           {"window_title", nullptr},
                           {"process_name", nullptr},
                           {"image_path", "NONE"},
                           {"click_x", nullptr},
                           {"click_y", nullptr},
                           {"is_masked", false},
                           {"description", nullptr},
                           {"viewport_zoom", nullptr},
                           {"viewport_x", nullptr},
                           {"viewport_y", nullptr}};
    EXPECT_EQ(step.dump(), expected.dump());
    EXPECT_EQ(core.ok("get_steps", {{"projectId", guide}}).dump(), Json::array({expected}).dump());
  }
}

// A shift that would push a position past the 32-bit range would leave a
// guide that can no longer be read: it is refused with every row unchanged.
TEST(InsertEmptyStep, RefusesAShiftPastTheLargestPosition) {
  struct Case {
    std::vector<int32_t> before;
    int32_t at;
  };
  // In each case a step at kMax would have to move to kMax + 1. The first and third also hold a
  // lower step that could move, which shows that one impossible shift stops them all.
  for (const Case& c : {Case{{1, kMax}, 1}, Case{{kMax}, kMax}, Case{{3, kMax}, -7}}) {
    GuideCore core;
    const std::string guide = core.new_guide();
    std::vector<db::Step> steps;
    for (int32_t i : c.before) steps.push_back(core.add_step(guide, i));
    EXPECT_EQ(core.error("insert_empty_step", {{"projectId", guide}, {"orderIndex", c.at}, {"actionType", "step"}}),
              "Cannot move the steps: a step position would exceed the largest allowed value.");
    EXPECT_EQ(positions(core, steps), c.before);
    // The blank step was not added either, so a refused insert leaves no row behind.
    EXPECT_EQ(core.order_of(guide).size(), c.before.size());
    EXPECT_EQ(core.stamp(guide).collaboration_version, 0);
    EXPECT_EQ(core.ok("get_steps", {{"projectId", guide}}).size(), c.before.size());
  }
}

TEST(DeleteStep, RemovesTheRowAndItsScreenshotAndKeepsTheOtherPositions) {
  GuideCore core;
  const std::string guide = core.new_guide();
  const db::Step first = core.add_step(guide, 1, true);
  const db::Step doomed = core.add_step(guide, 2, true);
  const db::Step last = core.add_step(guide, 3, true);
  // Worked out before the deletion, while the step is still there to name its file.
  const fs::path shot = core.storage() / doomed.image_path;
  ASSERT_TRUE(fs::exists(shot));

  EXPECT_EQ(core.ok("delete_step", {{"id", doomed.id}, {"projectId", guide}}), nullptr);
  EXPECT_FALSE(core.step_row(doomed.id));
  EXPECT_FALSE(fs::exists(shot));
  EXPECT_TRUE(fs::exists(core.storage() / first.image_path));
  // Each entry is an id and its position. The last step stays at 3, so position 2 remains empty.
  EXPECT_EQ(core.order_of(guide), (std::vector<std::string>{first.id + "@1", last.id + "@3"}));
  EXPECT_EQ(core.stamp(guide).collaboration_version, 1);

  EXPECT_EQ(core.error("delete_step", {{"id", doomed.id}, {"projectId", guide}}), "Step not found");
  // The refused second deletion did not raise the version.
  EXPECT_EQ(core.stamp(guide).collaboration_version, 1);

  // A screenshot already gone is no error.
  fs::remove(core.storage() / last.image_path);
  EXPECT_EQ(core.ok("delete_step", {{"id", last.id}, {"projectId", guide}}), nullptr);
  EXPECT_FALSE(core.step_row(last.id));
}

TEST(DeleteStep, ChecksBothGuidesAndTouchesTheStepsOwn) {
  GuideCore core;
  const std::string named = core.new_guide("Named");
  const std::string owner = core.new_guide("Owner");
  const db::Step step = core.add_step(owner, 1, true);
  core.lock_guide(owner, std::chrono::minutes(1));
  EXPECT_EQ(core.error("delete_step", {{"id", step.id}, {"projectId", named}}), "Project is locked by another user.");
  // The lock on the owning guide stops the command before it removes the row or the screenshot,
  // although the guide named in the request is free.
  EXPECT_TRUE(core.step_row(step.id));
  EXPECT_TRUE(fs::exists(core.storage() / step.image_path));

  core.lock_guide(owner, std::chrono::minutes(-1));
  core.ok("delete_step", {{"id", step.id}, {"projectId", named}});
  EXPECT_FALSE(core.step_row(step.id));
  EXPECT_FALSE(fs::exists(core.storage() / step.image_path));
  // The version rises on the guide that lost the step. The named guide was only checked and stays
  // at 0.
  EXPECT_EQ(core.stamp(owner).collaboration_version, 1);
  EXPECT_EQ(core.stamp(named).collaboration_version, 0);
}

}  // namespace
}  // namespace tesmora::guides_test
