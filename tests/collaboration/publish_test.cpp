// Publishing guide folders into a team folder and repairing what an
// interrupted publish left behind.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "collaboration/folder_retry.h"
#include "collaboration/publish.h"
#include "collaboration/team_folder_fixture.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "util/step_hook.h"

namespace tesmora::collaboration_test {
namespace {

using namespace collaboration;

struct Team {
  test::TempDir dir;
  std::string id = new_uuid_v4();
  fs::path root() const { return dir.path() / "team"; }
  fs::path projects() const { return root() / "projects"; }
  fs::path canonical() const { return projects() / id; }
  std::optional<int32_t> version() const { return shared_project_version(root(), id); }
  Team() { fs::create_directories(root()); }
};

TEST(Publish, FirstPublishMakesTheCanonicalFolderWithEmptyImages) {
  Team team;
  ASSERT_TRUE(publish_project_folder(team.root(), team.id, guide(team.id, 1)).ok());
  EXPECT_EQ(tree(team.projects()), (std::vector<std::string>{team.id, team.id + "/images", team.id + "/project.json"}));
  EXPECT_EQ(team.version(), 1);
  EXPECT_FALSE(publish_in_progress(team.root(), team.id));
}

TEST(Publish, RepublishKeepsTheImagesAndLeavesNoStagingOrTrash) {
  Team team;
  put_guide_folder(team.canonical(), guide(team.id, 1), {"0.png", "1.png"});
  write_file(team.canonical() / "notes.txt", "kept");
  // Leftovers of earlier publishes, here or elsewhere, go too.
  fs::create_directories(team.projects() / (".trash-" + team.id + "-old"));
  fs::create_directories(team.projects() / (".publish-" + team.id + "-old"));
  ASSERT_TRUE(publish_project_folder(team.root(), team.id, guide(team.id, 2)).ok());
  EXPECT_EQ(tree(team.projects()),
            (std::vector<std::string>{team.id, team.id + "/images", team.id + "/images/0.png",
                                      team.id + "/images/1.png", team.id + "/notes.txt", team.id + "/project.json"}));
  EXPECT_EQ(team.version(), 2);
  EXPECT_EQ(read_file(team.canonical() / "images" / "1.png"), "png 1.png");
}

// The newest duplicate is the guide's folder from then on; an older one may
// hold a teammate's edit and is kept.
TEST(Publish, AGuideThatOnlyHasDuplicatesIsPublishedFromTheNewest) {
  Team team;
  put_guide_folder(team.projects() / (team.id + " (1)"), guide(team.id, 3), {"old.png"});
  put_guide_folder(team.projects() / (team.id + " (2)"), guide(team.id, 4), {"new.png"});
  ASSERT_TRUE(publish_project_folder(team.root(), team.id, guide(team.id, 5)).ok());
  EXPECT_EQ(tree(team.projects()),
            (std::vector<std::string>{team.id, team.id + " (1)", team.id + " (1)/images",
                                      team.id + " (1)/images/old.png", team.id + " (1)/project.json",
                                      team.id + "/images", team.id + "/images/new.png", team.id + "/project.json"}));
  EXPECT_EQ(team.version(), 5);
}

TEST(Publish, ADisconnectedTeamFolderOrABadIdWritesNothing) {
  test::TempDir dir;
  const fs::path gone = dir / "gone";
  const std::string id = new_uuid_v4();
  EXPECT_EQ(publish_project_folder(gone, id, guide(id, 1)).error(),
            "Team folder does not exist: " + gone.string() + ". It may have been moved or disconnected.");
  EXPECT_FALSE(fs::exists(gone));
  Team team;
  for (std::string bad : {"../../x", "4", ""}) {
    EXPECT_EQ(publish_project_folder(team.root(), bad, guide(bad, 1)).error(), "Invalid identifier format.");
  }
  EXPECT_TRUE(tree(team.root()).empty());
}

TEST(Publish, ALinkedGuideFolderIsReplacedNotFollowed) {
  Team team;
  const fs::path outside = team.dir.path() / "outside";
  put_guide_folder(outside, guide(team.id, 9), {"private.png"});
  const auto before = tree(outside);
  fs::create_directories(team.projects());
  fs::create_directory_symlink(outside, team.canonical());
  const std::string answer = test::run_unprivileged({team.dir.path()}, [&]() -> std::string {
    auto published = publish_project_folder(team.root(), team.id, guide(team.id, 1));
    return published.ok() ? "" : published.error();
  });
  EXPECT_EQ(answer, "");
  EXPECT_FALSE(fs::is_symlink(team.canonical()));
  EXPECT_EQ(tree(team.projects()), (std::vector<std::string>{team.id, team.id + "/images", team.id + "/project.json"}));
  EXPECT_EQ(tree(outside), before);
}

TEST(Publish, ASwapThatFailsLeavesTheStagingFolderForRecovery) {
  Team team;
  put_guide_folder(team.canonical(), guide(team.id, 1));
  // Another machine's folder appears at the canonical name after the old
  // one was set aside: the swap fails and nothing is moved back over it.
  set_step_hook([&](std::string_view step) {
    if (step == "publish set aside") put_guide_folder(team.canonical(), guide(team.id, 7), {"theirs.png"});
  });
  auto published = publish_project_folder(team.root(), team.id, guide(team.id, 2));
  set_step_hook({});
  EXPECT_FALSE(published.ok());
  EXPECT_EQ(team.version(), 7);
  EXPECT_TRUE(publish_in_progress(team.root(), team.id));
  // Staged version 2 is not newer than the live 7: recovery drops it, and the
  // set-aside old folder goes with the leftovers.
  ASSERT_TRUE(recover_interrupted_publishes(team.root()).ok());
  EXPECT_EQ(tree(team.projects()),
            (std::vector<std::string>{team.id, team.id + "/images", team.id + "/images/theirs.png",
                                      team.id + "/project.json"}));
  EXPECT_EQ(team.version(), 7);
}

TEST(Recovery, StagingFoldersAreFinishedOrDiscardedByVersion) {
  struct Case {
    std::string name;
    std::optional<int32_t> live;    // canonical folder's version; none: no canonical folder
    std::optional<int32_t> staged;  // -1: staging without a readable project file
    bool trash;                     // a trash folder of the guide as well
    std::optional<int32_t> result;  // the guide's version afterwards
    bool trash_left;
  };
  const std::vector<Case> cases = {
      {"staging without project file", 5, -1, false, 5, false},
      {"staged equal to live", 5, 5, false, 5, false},
      {"staged newer than live", 5, 6, false, 6, false},
      {"staging and trash, no canonical", std::nullopt, 6, true, 6, false},
      {"only trash, no canonical: left alone", std::nullopt, std::nullopt, true, std::nullopt, true},
      {"trash beside a canonical folder", 5, std::nullopt, true, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Team team;
    if (c.live) put_guide_folder(team.canonical(), guide(team.id, *c.live), {"live.png"});
    const fs::path staging = team.projects() / (".publish-" + team.id + "-" + new_uuid_v4());
    if (c.staged == -1) {
      fs::create_directories(staging / "images");
    } else if (c.staged) {
      put_guide_folder(staging, guide(team.id, *c.staged), {"staged.png"});
    }
    const fs::path trash = team.projects() / (".trash-" + team.id + "-" + new_uuid_v4());
    if (c.trash) put_guide_folder(trash, guide(team.id, 1), {"trash.png"});
    ASSERT_TRUE(recover_interrupted_publishes(team.root()).ok());
    EXPECT_EQ(team.version(), c.result);
    EXPECT_FALSE(publish_in_progress(team.root(), team.id));
    EXPECT_EQ(fs::exists(trash), c.trash_left);
  }
}

TEST(Recovery, IdsThatAreNoUuidNeverSteerDeletionsOrPaths) {
  Team team;
  const std::string other = new_uuid_v4();
  // Leftovers of another guide whose names contain a 4, and a staging folder
  // whose project file names a path outside.
  const fs::path kept_trash = team.projects() / (".trash-" + other + "-4444");
  put_guide_folder(kept_trash, guide(other, 1));
  put_guide_folder(team.projects() / "4", guide("4", 1));
  auto escaping = guide("../../escaped", 3);
  put_guide_folder(team.projects() / ".publish-x-1", escaping);
  const std::string answer = test::run_unprivileged({team.dir.path()}, [&]() -> std::string {
    auto recovered = recover_interrupted_publishes(team.root());
    return recovered.ok() ? "" : recovered.error();
  });
  EXPECT_EQ(answer, "");
  EXPECT_TRUE(fs::exists(kept_trash));
  EXPECT_FALSE(fs::exists(team.dir.path() / "escaped"));
  EXPECT_FALSE(fs::exists(team.projects() / ".publish-x-1"));
}

TEST(Recovery, NoProjectsFolderIsNoError) {
  Team team;
  EXPECT_TRUE(recover_interrupted_publishes(team.root()).ok());
  EXPECT_TRUE(recover_interrupted_publishes(team.dir.path() / "none").ok());
}

// A publish cut off at each of its steps, as a crash would end it, then the
// recovery pass of the next start: the guide is whole every time, old or
// new, with its images, and nothing of the publish is left.
TEST(Publish, ACrashAtAnyStepIsRepairedByRecovery) {
  struct Case {
    std::string step;
    bool first;                      // the guide had no folder yet
    std::optional<int32_t> version;  // after recovery
  };
  const std::vector<Case> cases = {
      {"publish copied", true, std::nullopt}, {"publish staged", true, 2},   {"publish set aside", true, 2},
      {"publish swapped", true, 2},           {"publish copied", false, 1},  {"publish staged", false, 2},
      {"publish set aside", false, 2},        {"publish swapped", false, 2}, {"publish trash deleted", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step + (c.first ? " (first publish)" : " (republish)"));
    Team team;
    if (!c.first) put_guide_folder(team.canonical(), guide(team.id, 1), {"a.png", "b.png"});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      set_step_hook([&](std::string_view step) {
        if (step == c.step) ::_exit(0);
      });
      (void)publish_project_folder(team.root(), team.id, guide(team.id, 2));
      ::_exit(3);  // the step was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "step not reached";

    ASSERT_TRUE(recover_interrupted_publishes(team.root()).ok());
    EXPECT_EQ(team.version(), c.version);
    std::vector<std::string> expected;
    if (c.version) {
      expected = {team.id, team.id + "/images", team.id + "/project.json"};
      if (!c.first) {
        expected = {team.id, team.id + "/images", team.id + "/images/a.png", team.id + "/images/b.png",
                    team.id + "/project.json"};
      }
    }
    EXPECT_EQ(tree(team.projects()), expected);
  }
}

}  // namespace
}  // namespace tesmora::collaboration_test
