// Project files, the guide folders they sit in, the names guide ids are read
// from, and the retrying file operations of team folders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <vector>

#include "collaboration/folder_retry.h"
#include "collaboration/path_match.h"
#include "collaboration/project_file.h"
#include "collaboration/team_folder_fixture.h"
#include "db/models/text_limits.h"
#include "support/temp_dir.h"

namespace tesmora::collaboration_test {
namespace {

using namespace collaboration;

// Exercises project files on real temporary folders: a guide is written, read back, parsed from
// altered text and looked up among duplicate folders. One guide value and its expected text serve
// both the write and the parse tests, so the two must change together. The state tests put files
// of differing quality in the guide's place and check how they are reported. The rest covers ids
// taken from names, when a team folder is ready, how busy operations are repeated and what a
// recursive copy leaves out.
constexpr std::string_view kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::string_view kStepId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

ProjectExportData golden_guide() {
  ProjectExportData data;
  data.project.id = std::string(kId);
  // The bytes c3 a4 are ä in UTF-8, and the escape ends there because g is no hex digit. The
  // letter is written as it is, while the quotes and the line feed come out escaped.
  data.project.title = "T\xc3\xa4gliche \"Sicherung\"\n";
  data.project.created_at = at("2024-05-01T10:00:00Z");
  // 12:00:07.120 at +02:00 is 10:00:07.120Z, and the file holds the UTC form.
  data.project.updated_at = at("2024-05-01T12:00:07.120+02:00");
  data.project.theme_id = "default";
  data.project.step_count = 1;
  data.project.author_name = "Ana";
  data.project.collaboration_version = 3;
  // One microsecond needs six fraction digits. With the whole second of created_at and the
  // milliseconds of updated_at, the golden text pins all three lengths.
  data.project.lock_expires_at = at("2024-05-01T10:10:00.000001Z");
  db::models::Step step;
  step.id = std::string(kStepId);
  step.project_id = std::string(kId);
  step.order_index = 0;
  step.action_type = "click";
  step.instruction_raw = "Click \x01";
  step.image_path = "projects/" + std::string(kId) + "/images/a.png";
  step.click_x = 10;
  step.click_y = -2;
  step.is_masked = true;
  step.viewport_zoom = 1.0;
  data.steps.push_back(step);
  return data;
}

constexpr std::string_view kGoldenText = R"({
  "project": {
    "id": "0f8fad5b-d9cb-469f-a165-70867728950e",
    "title": "Tägliche \"Sicherung\"\n",
    "description": null,
    "created_at": "2024-05-01T10:00:00Z",
    "updated_at": "2024-05-01T10:00:07.120Z",
    "theme_id": "default",
    "library_ids": [],
    "step_count": 1,
    "is_synced": false,
    "author_name": "Ana",
    "author_machine_id": null,
    "last_author": null,
    "last_machine_id": null,
    "collaboration_version": 3,
    "lock_machine_id": null,
    "lock_display_name": null,
    "lock_expires_at": "2024-05-01T10:10:00.000001Z"
  },
  "steps": [
    {
      "id": "7c9e6679-7425-40de-944b-e07fc1f90ae7",
      "project_id": "0f8fad5b-d9cb-469f-a165-70867728950e",
      "order_index": 0,
      "action_type": "click",
      "instruction_raw": "Click \u0001",
      "instruction_edited": null,
      "window_title": null,
      "process_name": null,
      "image_path": "projects/0f8fad5b-d9cb-469f-a165-70867728950e/images/a.png",
      "click_x": 10,
      "click_y": -2,
      "is_masked": true,
      "description": null,
      "viewport_zoom": 1.0,
      "viewport_x": null,
      "viewport_y": null
    }
  ]
})";

// Comparing the text catches a change of format that writer and reader might share; comparing the
// value read back catches a field that gets lost.
TEST(ProjectFile, IsWrittenByteExactAndReadsBackTheSameGuide) {
  test::TempDir dir;
  const ProjectExportData data = golden_guide();
  ASSERT_TRUE(write_project_file(dir.path(), kId, data).ok());
  const fs::path file = project_json_path(dir.path(), kId);
  EXPECT_EQ(read_file(file), kGoldenText);
  auto back = read_project_file(file.parent_path());
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value(), data);

  // A guide without steps: "[]" and every absent value null.
  ProjectExportData empty = guide(std::string(kId), 0, 0);
  const std::string text = project_export_to_pretty_json(empty);
  EXPECT_NE(text.find("\"steps\": []"), std::string::npos);
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(parse_project_file(text).value(), empty);
}

TEST(ProjectFile, ReadingIsStrict) {
  const std::string good(kGoldenText);
  // Changes only the first match in a fresh copy, so replacing "description": null touches the
  // project's and leaves the step's. The searched text must occur in the golden text: otherwise
  // find gives npos and replace throws std::out_of_range.
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    std::string name;
    std::string text;
    bool readable;
  };
  // Order matters, as a check after the loop picks the case at index 7, where steps is renamed to
  // stepz. 12:00:00+02:00 is the same instant as 10:00:00Z and is accepted; a key given twice
  // makes the file unreadable instead of letting one value win.
  const std::vector<Case> cases = {
      {"as written", good, true},
      {"unknown keys at every level", replaced("\"theme_id\"", "\"extra\": {\"a\": [1]}, \"theme_id\""), true},
      {"an unknown top-level key", replaced("\"steps\": [", "\"zzz\": 1, \"steps\": ["), true},
      {"library_ids missing", replaced("\"library_ids\": [],", ""), true},
      {"description missing", replaced("\"description\": null,", ""), true},
      {"any offset", replaced("10:00:00Z", "12:00:00+02:00"), true},
      {"whitespace after", good + " \n\t", true},
      {"steps missing", replaced("\"steps\": [", "\"stepz\": ["), false},
      {"version twice",
       replaced("\"collaboration_version\": 3,", "\"collaboration_version\": 3, \"collaboration_version\": 4,"), false},
      {"required key missing", replaced("\"theme_id\": \"default\",", ""), false},
      {"wrong type", replaced("\"step_count\": 1", "\"step_count\": \"1\""), false},
      {"a fraction where an integer goes", replaced("\"click_x\": 10", "\"click_x\": 10.5"), false},
      {"text after the object", good + "x", false},
      {"a second object", good + "{}", false},
      {"truncated", good.substr(0, good.size() / 2), false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_project_file(c.text);
    EXPECT_EQ(parsed.ok(), c.readable) << c.name << (parsed.ok() ? "" : ": " + parsed.error());
  }
  auto missing = parse_project_file(cases[7].text);
  EXPECT_NE(missing.error().find("missing field `steps`"), std::string::npos) << missing.error();
  auto read = parse_project_file(good).value();
  EXPECT_TRUE(parse_project_file(replaced("\"library_ids\": [],", "")).value().project.library_ids.empty());
  EXPECT_EQ(read.project.updated_at, at("2024-05-01T10:00:07.120Z"));
}

TEST(ProjectFile, LinksFifosAndOversizedFilesAreUnreadable) {
  test::TempDir dir;
  const fs::path outside = dir / "outside";
  // The link's target is a readable guide, so the refusal can only come from the link itself.
  put_guide_folder(outside, guide(std::string(kId), 1));
  fs::create_directories(dir / "link");
  fs::create_symlink(outside / "project.json", dir / "link" / "project.json");
  EXPECT_FALSE(read_project_file(dir / "link").ok());
  fs::create_directories(dir / "fifo");
  ASSERT_EQ(::mkfifo((dir / "fifo" / "project.json").c_str(), 0644), 0);
  EXPECT_FALSE(read_project_file(dir / "fifo").ok());  // and returns instead of waiting for a writer
  fs::create_directories(dir / "big");
  { std::ofstream(dir / "big" / "project.json").close(); }
  // resize_file needs an existing file, which the stream before it creates, and sets the length
  // without the test writing the data. The exact message shows that the size was the reason and
  // not the content.
  fs::resize_file(dir / "big" / "project.json", kMaxProjectFileBytes + 1);
  EXPECT_EQ(read_project_file(dir / "big").error(), "The project file is larger than 64 MiB.");
}

// The folder named by the bare id wins with version 1 over a duplicate with 9; without it, version
// 7 beats 4. Its path is also the answer when nothing can be read, even if no such folder exists.
TEST(FindProjectDir, PrefersTheCanonicalFolderThenTheNewestDuplicate) {
  const std::string id(kId);
  struct Folder {
    std::string name;
    std::optional<int32_t> version;  // none: no project.json; -1: unreadable
  };
  struct Case {
    std::string name;
    std::vector<Folder> folders;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"canonical beats newer duplicates", {{id, 1}, {id + " (1)", 9}}, id},
      {"highest duplicate", {{id + " (1)", 4}, {id + " (2)", 7}}, id + " (2)"},
      {"unreadable duplicate skipped", {{id + " (1)", 4}, {id + " (2)", -1}}, id + " (1)"},
      {"dot folders and the bare canonical folder never count", {{"." + id, 9}, {id, std::nullopt}}, id},
      {"nothing readable: canonical path", {{id + "-old", -1}}, id},
      {"no folders at all", {}, id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    for (const Folder& f : c.folders) {
      const fs::path folder = projects_dir(dir.path()) / f.name;
      fs::create_directories(folder);
      // The check for -1 has to come first: an optional holding -1 is also true in the next branch
      // and would be written as a readable guide. Without a version the folder stays bare.
      if (f.version == -1)
        write_file(folder / "project.json", "{not json");
      else if (f.version)
        put_guide_folder(folder, guide(id, *f.version));
    }
    EXPECT_EQ(find_project_dir(dir.path(), id), projects_dir(dir.path()) / c.expected);
  }

  // Equal versions: the one listed later wins.
  test::TempDir dir;
  put_guide_folder(projects_dir(dir.path()) / (id + " (1)"), guide(id, 5));
  put_guide_folder(projects_dir(dir.path()) / (id + " (2)"), guide(id, 5));
  // The expected folder is taken from the candidates' own order, since the rule is about listing
  // order and not about the number in the name.
  const auto candidates = project_dir_candidates(dir.path(), id);
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(find_project_dir(dir.path(), id), candidates.back());
  EXPECT_TRUE(project_dir_candidates(dir.path(), "").empty());
}

// The linked folder holds a readable guide of version 8, so following either link would show up as
// a present file with a version. The canonical path still comes back, but only as a name.
TEST(FindProjectDir, ALinkedGuideFolderIsNeverRead) {
  test::TempDir dir;
  const std::string id(kId);
  put_guide_folder(dir / "elsewhere", guide(id, 8));
  fs::create_directories(projects_dir(dir.path()));
  fs::create_directory_symlink(dir / "elsewhere", projects_dir(dir.path()) / id);
  fs::create_directory_symlink(dir / "elsewhere", projects_dir(dir.path()) / (id + " (1)"));
  EXPECT_EQ(find_project_dir(dir.path(), id), projects_dir(dir.path()) / id);
  EXPECT_EQ(project_file_state(dir.path(), id, at("2026-12-17T10:00:00Z")).state, ProjectFileState::Missing);
  EXPECT_EQ(shared_project_version(dir.path(), id), std::nullopt);
}

TEST(ProjectFileState, MissingNotSyncedOrPresentWithItsVersion) {
  test::TempDir dir;
  const std::string id(kId);
  const Timestamp now = at("2026-12-17T10:00:00Z");
  EXPECT_EQ(project_file_state(dir.path(), id, now).state, ProjectFileState::Missing);
  write_file(project_json_path(dir.path(), id), "{\"project\":");
  EXPECT_EQ(project_file_state(dir.path(), id, now).state, ProjectFileState::NotSynced);
  put_guide_folder(projects_dir(dir.path()) / id, guide(id, 6));
  const auto present = project_file_state(dir.path(), id, now);
  EXPECT_EQ(present.state, ProjectFileState::Present);
  EXPECT_EQ(present.version, 6);
  EXPECT_EQ(shared_project_version(dir.path(), id), 6);
}

// A file that will not read is still arriving until it has stood as it is
// for a while, then damaged, named by its place in the team folder; a file
// whose texts pass this program's own limits is damaged at once.
TEST(ProjectFileState, AFileThatWillNotReadTurnsDamaged) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& id)> text;
    std::chrono::seconds later;
    ProjectFileState expected;
  };
  // Returns a function, since the text depends on the id the loop passes in. The length is
  // captured by value because with_title has returned by the time the inner function runs.
  auto with_title = [](std::size_t length) {
    return [length](const std::string& id) {
      ProjectExportData data = guide(id, 2);
      data.project.title = std::string(length, 'x');
      return project_export_to_pretty_json(data);
    };
  };
  auto cut = [](const std::string&) { return std::string("{\"project\": {\"id\""); };
  // The waiting time counts as over at exactly kDamagedAfter; one second less still gives
  // NotSynced. For titles no time has to pass: the limit itself is Present, and one character more
  // is Damaged at zero seconds although the JSON is well formed.
  const std::vector<Case> cases{
      {"cut short, just seen", cut, std::chrono::seconds(0), ProjectFileState::NotSynced},
      {"cut short, a moment later", cut, kDamagedAfter - std::chrono::seconds(1), ProjectFileState::NotSynced},
      {"cut short, long unchanged", cut, kDamagedAfter, ProjectFileState::Damaged},
      {"title at the limit", with_title(db::models::kMaxGuideTitleChars), std::chrono::seconds(0),
       ProjectFileState::Present},
      {"title past the limit", with_title(db::models::kMaxGuideTitleChars + 1), std::chrono::seconds(0),
       ProjectFileState::Damaged},
  };
  const Timestamp first = at("2026-12-17T10:00:00Z");
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string id(kId);
    write_file(project_json_path(dir.path(), id), c.text(id));
    // Looks at the file once at the first instant, so that the look that counts meets an unchanged
    // file that was already seen.
    ASSERT_NE(project_file_state(dir.path(), id, first).state, ProjectFileState::Missing) << c.name;
    const auto state = project_file_state(dir.path(), id, first + c.later);
    EXPECT_EQ(state.state, c.expected) << c.name;
    if (c.expected == ProjectFileState::Damaged) {
      // The path is relative to the team folder, with forward slashes. A damaged file gives
      // neither a version nor a digest.
      EXPECT_EQ(state.file, "projects/" + id + "/project.json") << c.name;
      EXPECT_EQ(shared_project_version(dir.path(), id), std::nullopt) << c.name;
      EXPECT_EQ(team_file_digest(dir.path(), id), std::nullopt) << c.name;
    }
  }
}

TEST(PathMatch, GuideIdsFromNames) {
  const std::string uuid(kId);
  EXPECT_TRUE(is_uuid_text(uuid));
  EXPECT_TRUE(is_uuid_text("0F8FAD5B-D9CB-469F-A165-70867728950E"));
  EXPECT_FALSE(is_uuid_text("0f8fad5b-d9cb-469f-a165-70867728950g"));
  // Still 36 characters, but the first hyphen has moved to the end, so the right length is not
  // enough.
  EXPECT_FALSE(is_uuid_text("0f8fad5bd9cb-469f-a165-70867728950e-"));
  EXPECT_FALSE(is_uuid_text(uuid + "0"));

  struct Case {
    std::string stem;
    std::optional<std::string> id;
  };
  const std::string with_g = "0f8fad5b-d9cb-469f-a165-70867728950g";
  // 35 ASCII bytes, then "é" across the 36th and 37th byte.
  const std::string split = uuid.substr(0, 35) + "\xc3\xa9xyz";
  // Whatever follows a full UUID is cut off, be it " (1)" or "abcd". Names without one in front
  // come back whole, except the empty one and "copy (1) of it", which give no id. Cutting the
  // split name after byte 36 would leave half of a two-byte character.
  const std::vector<Case> cases = {
      {uuid, uuid},       {uuid + " (1)", uuid}, {uuid + "abcd", uuid}, {"copy (1) of it", std::nullopt},
      {"notes", "notes"}, {with_g, with_g},      {"", std::nullopt},    {split, split},
  };
  for (const Case& c : cases) EXPECT_EQ(project_id_from_name(c.stem), c.id) << c.stem;

  test::TempDir dir;
  fs::create_directories(dir / "abc");
  EXPECT_EQ(project_id_of_folder(dir / "abc", "abc"), "abc");
  fs::create_directories(dir / "x (Konflikt)");
  write_file(dir / "x (Konflikt)" / "project.json", "{}");
  EXPECT_EQ(project_id_of_folder(dir / "x (Konflikt)", "x (Konflikt)"), std::nullopt);
  put_guide_folder(dir / "renamed (2)", guide(uuid, 1));
  EXPECT_EQ(project_id_of_folder(dir / "renamed (2)", "renamed (2)"), uuid);
  // Only the name passed in differs from the call before; the folder is the same and readable.
  // Staging and trash names are turned down by name, even when a UUID follows the prefix.
  EXPECT_EQ(project_id_of_folder(dir / "renamed (2)", ".publish-" + uuid), std::nullopt);
  EXPECT_EQ(project_id_of_folder(dir / "renamed (2)", ".trash-x"), std::nullopt);
}

TEST(TeamFolder, ReadyAndEnsured) {
  test::TempDir dir;
  const fs::path team = dir / "team";
  EXPECT_FALSE(team_folder_ready(team));
  EXPECT_EQ(ensure_team_folder(team, false).error(), "LIBRARY_FOLDER_MISSING|" + team.string());
  ASSERT_TRUE(ensure_team_folder(team, true).ok());
  EXPECT_FALSE(team_folder_ready(team));  // no projects folder yet
  fs::create_directories(team / "projects");
  EXPECT_TRUE(team_folder_ready(team));
  write_file(dir / "file", "x");
  EXPECT_NE(ensure_team_folder(dir / "file" / "sub", true).error().find("Failed to create team folder at "),
            std::string::npos);
}

TEST(FolderRetry, BusyEntriesAreRetriedWithGrowingSleepsOtherErrorsEndAtOnce) {
  std::vector<int> sleeps;
  // Records each pause instead of waiting, so the test takes no real time.
  const RetrySleep count_sleeps = [&](std::chrono::milliseconds ms) { sleeps.push_back(static_cast<int>(ms.count())); };
  struct Case {
    std::string name;
    // How many calls in a row fail as busy before final_error is returned; a default error code
    // there means success.
    int busy_failures;
    std::error_code final_error;
    std::vector<int> sleeps;
    int attempts;
    bool ok;
  };
  const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
  const auto denied = std::make_error_code(std::errc::permission_denied);
  // Three busy answers cost pauses of 100, 200 and 300 ms, and the fourth call succeeds. The last
  // case stays busy through all eight attempts; no pause follows the last one, so there are seven,
  // 2800 ms in total.
  const std::vector<Case> cases = {
      {"busy three times, then done", 3, {}, {100, 200, 300}, 4, true},
      {"access denied", 0, denied, {}, 1, false},
      {"busy for ever", 100, {}, {100, 200, 300, 400, 500, 600, 700}, 8, false},
  };
  for (const Case& c : cases) {
    sleeps.clear();
    int attempts = 0;
    auto ec = with_folder_retry(
        [&]() -> std::error_code {
          ++attempts;
          if (attempts <= c.busy_failures) return busy;
          return c.final_error;
        },
        count_sleeps);
    EXPECT_EQ(!ec, c.ok) << c.name;
    EXPECT_EQ(attempts, c.attempts) << c.name;
    EXPECT_EQ(sleeps, c.sleeps) << c.name;
  }
}

TEST(CopyDirRecursive, CopiesFoldersAndRegularFilesOnly) {
  test::TempDir dir;
  const fs::path source = dir / "source";
  write_file(source / "project.json", "{}");
  write_file(source / "images" / "a.png", "A");
  write_file(source / "images" / "deep" / "b.png", "B");
  write_file(dir / "secret", "do not copy");
  fs::create_symlink(dir / "secret", source / "images" / "link.png");
  // Points at a folder that contains source itself, so a copy that followed links would run into
  // its own source again.
  fs::create_directory_symlink(dir.path(), source / "up");
  // Opening a pipe for reading normally blocks until a writer comes, so copying it like a file
  // would hang the test.
  ASSERT_EQ(::mkfifo((source / "images" / "pipe").c_str(), 0644), 0);
  // An existing target is merged into and a file of the same name overwritten, so a.png has to end
  // up as "A".
  write_file(dir / "target" / "images" / "a.png", "old");

  ASSERT_TRUE(copy_dir_recursive(source, dir / "target").ok());
  EXPECT_EQ(tree(dir / "target"),
            (std::vector<std::string>{"images", "images/a.png", "images/deep", "images/deep/b.png", "project.json"}));
  EXPECT_EQ(read_file(dir / "target" / "images" / "a.png"), "A");

  auto missing = copy_dir_recursive(dir / "none", dir / "t2");
  EXPECT_EQ(missing.error().rfind("Failed to read source directory: ", 0), 0u) << missing.error();
}

}  // namespace
}  // namespace tesmora::collaboration_test
