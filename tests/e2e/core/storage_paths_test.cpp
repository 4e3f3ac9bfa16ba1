// Where the data lives and showing places on disk, through tesmora-cmd.

#include <fstream>

#include <gtest/gtest.h>

#include "cmd_runner.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// A missing id, a null id and "local" all mean the local library. The match is case-sensitive, so
// "Local" is looked up like any unknown id, while the number 7 is refused by the argument check
// with a different message.
TEST(StoragePaths, LocalLibraryAnswersTheStorageFolder) {
  CmdEnv env;
  auto run = env.run({
      call(1, "get_storage_path"),
      call(2, "get_storage_path_for_id"),
      call(3, "get_storage_path_for_id", {{"libraryId", nullptr}}),
      call(4, "get_storage_path_for_id", {{"libraryId", "local"}}),
      call(5, "get_storage_path_for_id", {{"libraryId", "nope"}}),
      call(6, "get_storage_path_for_id", {{"libraryId", "Local"}}),
      call(7, "get_storage_path_for_id", {{"libraryId", 7}}),
  });
  const Json storage = env.storage_dir().string();
  EXPECT_EQ(run.ok(1), storage);
  EXPECT_EQ(run.ok(2), storage);
  EXPECT_EQ(run.ok(3), storage);
  EXPECT_EQ(run.ok(4), storage);
  EXPECT_EQ(run.error(5), "Library not found: nope");
  EXPECT_EQ(run.error(6), "Library not found: Local");
  EXPECT_EQ(run.error(7),
            "invalid args `libraryId` for command `get_storage_path_for_id`: expected a string, got an integer");
}

TEST(StoragePaths, TeamLibraryAnswersItsRegisteredFolderEvenWhenMissing) {
  CmdEnv env;
  ASSERT_EQ(env.run({}).exit_code, 0);
  // Two entries share the id "team": the first one wins, so "/second" must not come back. Its path
  // does not exist on disk and is still answered unchanged, space included.
  write_setting(env, "collaborative_libraries_json",
                R"([{"id":"team","name":"Team","path":"/nowhere/team folder"},)"
                R"({"id":"team","name":"Again","path":"/second"}])");
  auto run = env.run({call(1, "get_storage_path_for_id", {{"libraryId", "team"}}),
                      call(2, "get_storage_path_for_id", {{"libraryId", "other"}})});
  EXPECT_EQ(run.ok(1), "/nowhere/team folder");
  EXPECT_EQ(run.error(2), "Library not found: other");
}

TEST(StoragePaths, UnreadableLibraryListCountsAsEmptyAndIsKept) {
  CmdEnv env;
  ASSERT_EQ(env.run({}).exit_code, 0);
  write_setting(env, "collaborative_libraries_json", "[{not json");
  auto run = env.run({call(1, "get_storage_path_for_id", {{"libraryId", "team"}})});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.error(1), "Library not found: team");
  // Reading the setting back shows that the run did not overwrite the broken text with an empty
  // list.
  EXPECT_EQ(read_setting(env, "collaborative_libraries_json"), "[{not json");
}

TEST(OpenFolder, AnswersAndFileManagerRequests) {
  CmdEnv env;
  const fs::path places = env.root() / "places";
  // The name holds a quote, a semicolon, a space and "$(x)", which a shell would interpret. The
  // request must carry it unchanged.
  const fs::path odd = places / "quote\"semi;colon $(x) folder";
  fs::create_directories(odd);
  // The temporary stream closes at the end of the statement, so the file is on disk before the run
  // starts.
  std::ofstream(places / "guide.pdf") << "%PDF";

  // A null `answer` means the call succeeds with null; text means it fails with that text.
  // `request` is the opener record expected from the case, absent when the path is refused.
  struct Case {
    std::string path;
    Json answer;  // null, or the error text
    std::optional<Json> request;
  };
  const std::string p = places.string();
  // White space around a path is trimmed first. An existing folder is opened and an existing file
  // revealed; for a missing path the parent is opened if it exists. The search goes up one level
  // only: "missing.pdf" opens `places`, but "missing/deeper.pdf" is an error because "missing" is
  // not there either.
  const std::vector<Case> cases = {
      {"", "Path does not exist", std::nullopt},
      {"   \t", "Path does not exist", std::nullopt},
      {p + "/missing/deeper.pdf", "Path does not exist", std::nullopt},
      {p + "/missing.pdf", nullptr, Json{{"opener", "open_folder"}, {"path", p}}},
      {p + "/guide.pdf", nullptr, Json{{"opener", "reveal_file"}, {"path", p + "/guide.pdf"}}},
      {" " + p + "\n", nullptr, Json{{"opener", "open_folder"}, {"path", p}}},
      {odd.string(), nullptr, Json{{"opener", "open_folder"}, {"path", odd.string()}}},
      {odd.string() + "/x.pdf", nullptr, Json{{"opener", "open_folder"}, {"path", odd.string()}}},
  };
  std::vector<std::string> lines;
  for (size_t i = 0; i < cases.size(); ++i) lines.push_back(call(int(i), "open_folder", {{"path", cases[i].path}}));
  auto run = env.run(lines);

  // Expected requests are gathered in case order, and the refused paths add none. The eight cases
  // must give exactly five opener records, so a request sent for a refused path fails the
  // comparison.
  std::vector<Json> expected_requests;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    if (c.answer.is_null()) {
      EXPECT_EQ(run.ok(int(i)), nullptr) << c.path;
    } else {
      EXPECT_EQ(run.error(int(i)), c.answer) << c.path;
    }
    if (c.request) expected_requests.push_back(*c.request);
  }
  EXPECT_EQ(run.records_with("opener"), expected_requests);
}

}  // namespace
}  // namespace tesmora::e2e
