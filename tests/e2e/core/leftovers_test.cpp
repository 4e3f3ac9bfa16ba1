// A run ended as a crash ends it, midway through a backup, a pack, a look
// inside an archive, a merge or a restore: the next start removes what that
// run left of ours (temporary folders, the archive's work folder beside the
// archive, in the backup folder or anywhere else the user chose, the library
// a restore set aside once the restored one opened), and the library is
// whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "calls_in_order.h"
#include "seeded_guides.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kLeftGuide = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Leftovers, WhatACrashedOperationLeftIsGoneAfterTheNextStart) {
  struct Case {
    const char* name;
    const char* cmd;
    const char* step;        // where the run ends
    bool elsewhere = false;  // an archive written outside the backup folder
  };
  const std::vector<Case> cases = {
      {"backup", "export_tesmora_backup", "archive written"},
      {"guide pack", "export_tesmora_guide_pack", "archive written"},
      {"backup elsewhere", "export_tesmora_backup", "archive written", true},
      {"guide pack elsewhere", "export_tesmora_guide_pack", "archive written", true},
      {"merge", "import_tesmora_guides_merge", "images copied"},
      {"restore unpacked", "import_tesmora_backup", "closed"},
      {"restore copied", "import_tesmora_backup", "copied"},
      {"restore swapped", "import_tesmora_backup", "swapped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CmdEnv env;
    OwnTmpdir tmp;
    seed_guide(env, kLeftGuide, "Month end", {{"click", "Open the report", 96, 64}, {"click", "Click Save", 96, 64}});
    const fs::path backups = env.root() / "backups";
    fs::create_directories(backups);
    write_setting(env, "backup_save_folder_path", backups.string());
    const fs::path archive = backups / "earlier.zip";
    ASSERT_EQ(env.run({call(1, "export_tesmora_backup", {{"destinationPath", archive.string()}})}).ok(1), nullptr);
    const auto library = names_in(env.app_data_dir());
    const fs::path elsewhere = env.root() / "chosen folder";
    fs::create_directories(elsewhere);
    const fs::path destination = c.elsewhere ? elsewhere : backups;

    const std::string cmd = c.cmd;
    Json args;
    if (cmd == "export_tesmora_backup") {
      args = {{"destinationPath", (destination / "new.zip").string()}};
    } else if (cmd == "export_tesmora_guide_pack") {
      args = {{"destinationPath", (destination / "pack.zip").string()}, {"projectIds", {kLeftGuide}}};
    } else if (cmd == "import_tesmora_guides_merge") {
      args = {{"sourceZipPath", archive.string()}, {"projectIds", {kLeftGuide}}};
    } else {
      args = {{"sourceZipPath", archive.string()}};
    }
    auto cut = env.run({call(1, cmd, args)}, {"--crash-at-step", c.step});
    ASSERT_EQ(cut.exit_code, 99) << cut.stderr_text;
    ASSERT_FALSE(tmp.empty()) << "the run was to be cut off while it had work in the temporary folder";
    if (c.elsewhere) {
      ASSERT_EQ(names_in(elsewhere).size(), 1u) << "the work folder was to be left beside the archive";
    }

    // The next start, and the one after it (a restore's set-aside library
    // goes once a start has opened the restored one), which reads the guide.
    auto next = env.run({});
    ASSERT_EQ(next.exit_code, 0) << next.stderr_text;
    CallsInOrder calls;
    const int listed = calls.add("get_projects", {{"libraryId", "local"}});
    const int opened = calls.add("get_steps", {{"projectId", kLeftGuide}, {"libraryId", "local"}});
    const CmdResult after = calls.run(env);
    ASSERT_EQ(after.exit_code, 0) << after.stderr_text;
    EXPECT_TRUE(tmp.empty()) << testing::PrintToString(names_in(tmp.path()));
    EXPECT_EQ(names_in(backups), std::vector<std::string>{"earlier.zip"});
    EXPECT_EQ(names_in(elsewhere), std::vector<std::string>{});
    EXPECT_EQ(names_in(env.app_data_dir()), library);
    // The guide whole, and no pictures of a guide that never came in.
    std::vector<std::string> titles;
    for (const auto& g : after.ok(listed)) titles.push_back(g["title"]);
    EXPECT_EQ(titles, std::vector<std::string>{"Month end"});
    EXPECT_EQ(names_in(env.storage_dir() / "projects"), std::vector<std::string>{kLeftGuide});
    const Json steps = after.ok(opened);
    ASSERT_EQ(steps.size(), 2u);
    for (const auto& s : steps)
      EXPECT_TRUE(fs::is_regular_file(env.storage_dir() / s["image_path"].get<std::string>()));
  }
}

}  // namespace
}  // namespace tesmora::e2e
