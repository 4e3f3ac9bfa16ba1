// Blank steps inserted at one position by calls that run side by side each
// get a position of their own: the shift and the insert are one write.

#include <gtest/gtest.h>

#include <set>

#include "seeded_guides.h"

namespace tesmora::e2e {
namespace {

TEST(StepInsert, CallsSideBySideNeverShareAPosition) {
  CmdEnv env;
  const std::string id = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
  seed_guide(env, id, "Guide", {{"click", "One"}, {"click", "Two"}, {"click", "Three"}});
  std::vector<std::string> lines;
  constexpr int kInserts = 16;
  for (int i = 0; i < kInserts; ++i) {
    lines.push_back(call(i, "insert_empty_step", {{"projectId", id}, {"orderIndex", 2}, {"actionType", "step"}}));
  }
  auto inserted = env.run(lines);
  for (int i = 0; i < kInserts; ++i) EXPECT_TRUE(inserted.answer(i) && inserted.answer(i)->contains("ok")) << i;

  auto r = env.run({call(1, "get_steps", {{"projectId", id}})});
  const Json steps = r.ok(1);
  ASSERT_EQ(steps.size(), 3u + kInserts);
  std::set<int> positions;
  for (const Json& s : steps) positions.insert(s["order_index"].get<int>());
  EXPECT_EQ(positions.size(), steps.size()) << steps.dump();
  EXPECT_EQ(*positions.begin(), 1);
  EXPECT_EQ(*positions.rbegin(), 3 + kInserts);
}

}  // namespace
}  // namespace tesmora::e2e
