// The step's texts and framing: stored as sent, through the step's own guide.

#include <gtest/gtest.h>

#include "guides/guide_core.h"
#include "util/id.h"

namespace tesmora::guides_test {
namespace {

// Sends the text and viewport commands and reads the step's row back, to show that values are
// stored without trimming or range checks. Each command finds its row by step id, then checks and
// touches the guide that owns the step. Every case starts a fresh GuideCore, so a version of 1
// means exactly one accepted edit.
TEST(StepTexts, StoreTheValueExactlyAsSent) {
  struct Case {
    std::string command;
    Json value;  // absent when discarded
    std::optional<std::string> instruction_edited;
    std::optional<std::string> description;
  };
  // An empty description stays an empty string, while a null and a missing one both clear the
  // column. The edited instruction keeps its spaces and may be empty.
  const std::vector<Case> cases = {
      {"update_step_instruction", {{"instruction", "  padded  "}}, "  padded  ", std::nullopt},
      {"update_step_instruction", {{"instruction", ""}}, "", std::nullopt},
      {"update_step_description", {{"description", "Why"}}, std::nullopt, "Why"},
      {"update_step_description", {{"description", ""}}, std::nullopt, ""},
      {"update_step_description", {{"description", nullptr}}, std::nullopt, std::nullopt},
      {"update_step_description", Json::object(), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.value.dump());
    GuideCore core;
    const std::string guide = core.new_guide();
    db::Step step = core.add_step(guide, 1);
    step.description = "old";
    // Seeds a description so that clearing it is visible. On a fresh step, a command that did
    // nothing could pass the null cases.
    exec(core.local(), "UPDATE steps SET description = 'old' WHERE id = ?", {step.id});
    Json args = {{"id", step.id}, {"projectId", guide}};
    args.update(c.value);
    EXPECT_EQ(core.ok(c.command, args), nullptr);
    const auto row = core.step_row(step.id);
    // Editing writes to instruction_edited and leaves the recorded instruction alone.
    EXPECT_EQ(row->instruction_raw, step.instruction_raw);
    EXPECT_EQ(row->instruction_edited, c.instruction_edited);
    // The instruction cases name no description and the row still holds "old", so the comparison
    // applies to the description command only.
    if (c.command == "update_step_description") {
      EXPECT_EQ(row->description, c.description);
    }
  }
}

TEST(StepViewport, StoresZoomAndPositionUnchecked) {
  GuideCore core;
  const std::string guide = core.new_guide();
  const db::Step step = core.add_step(guide, 1);
  core.ok("update_step_viewport", {{"id", step.id}, {"projectId", guide}, {"zoom", 2}, {"x", -40}, {"y", 15}});
  // The zoom was sent as the integer 2 but is stored as a real number, hence "2.0". The positions
  // stay integers.
  EXPECT_EQ(query(core.local(), "SELECT typeof(viewport_zoom), viewport_zoom, viewport_x, viewport_y FROM steps"),
            (std::vector<std::vector<std::string>>{{"real", "2.0", "-40", "15"}}));
  // The two ends of the 32-bit range. The zoom 0.125 is a power of two, so it can be compared
  // exactly.
  core.ok("update_step_viewport",
          {{"id", step.id}, {"projectId", guide}, {"zoom", 0.125}, {"x", -2147483648LL}, {"y", 2147483647}});
  const auto row = core.step_row(step.id);
  EXPECT_EQ(row->viewport_zoom, 0.125);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, and negation applies
  // only after the literal has its type.
  EXPECT_EQ(row->viewport_x, -2147483647 - 1);
  EXPECT_EQ(row->viewport_y, 2147483647);
}

// The row is found by the step id alone; its own guide is checked and
// touched, the guide the page named only checked.
TEST(StepEdits, GoThroughTheStepsOwnGuide) {
  const std::vector<std::pair<std::string, Json>> edits = {
      {"update_step_instruction", {{"instruction", "x"}}},
      {"update_step_description", {{"description", "x"}}},
      {"update_step_viewport", {{"zoom", 1.5}, {"x", 1}, {"y", 2}}},
  };
  for (const auto& [command, value] : edits) {
    SCOPED_TRACE(command);
    GuideCore core;
    const std::string named = core.new_guide("Named");
    const std::string owner = core.new_guide("Owner");
    const db::Step step = core.add_step(owner, 1);
    Json args = {{"id", step.id}, {"projectId", named}};
    args.update(value);

    core.lock_guide(owner, std::chrono::minutes(1));
    EXPECT_EQ(core.error(command, args), "Project is locked by another user.");
    EXPECT_EQ(core.step_row(step.id), step);

    // A lock that ended a minute ago no longer blocks the edit.
    core.lock_guide(owner, std::chrono::minutes(-1));
    core.ok(command, args);
    EXPECT_NE(core.step_row(step.id), step);
    EXPECT_EQ(core.stamp(owner).collaboration_version, 1);
    EXPECT_EQ(core.stamp(named).collaboration_version, 0);

    // An unknown step: success, nothing changed, no guide touched.
    args["id"] = new_uuid_v4();
    EXPECT_EQ(core.ok(command, args), nullptr);
    EXPECT_EQ(core.stamp(owner).collaboration_version, 1);
    EXPECT_EQ(core.stamp(named).collaboration_version, 0);
  }
}

}  // namespace
}  // namespace tesmora::guides_test
