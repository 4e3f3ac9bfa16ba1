/*
 * Checks where storage folders and database files are placed, how folders are created, how a
 * SQLite file is recognised and how a busy file is deleted. Paths are compared with fixed results,
 * with FakeFolders standing in for the system folders. The retry cases run on scripted unlink and
 * wait functions, so the schedule is checked without real waiting.
 */
#include "db/storage_layout.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/testing/fake_folders.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

using platform::testing::FakeFolders;
using tesmora::test::TempDir;
using namespace std::chrono_literals;

constexpr const char* kGuide = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Binary mode and an explicit length keep zero bytes and line ends as given.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The last id needs its length spelled out, or the string would stop at the zero byte and become
// plain "a".
std::vector<std::string> unsafe_ids() { return {"", ".", "..", "../x", "a/b", "a\\b", "c:x", std::string("a\0b", 3)}; }

// The hash is part of folder names, so a changed value would point to another folder. Case and a
// trailing backslash count: each variant of the path gives another number.
TEST(LibraryPathHash, KnownValues) {
  struct Case {
    const char* path;
    uint64_t hash;
  } cases[] = {
      {"C:\\Team", 13124499201589208814ULL},
      {"C:\\Team\\", 6516597018285702720ULL},
      {"c:\\team", 8370600601796363228ULL},
      {"", 3476900567878811119ULL},
  };
  for (const auto& c : cases) EXPECT_EQ(library_path_hash(c.path), c.hash) << c.path;
  // Bytes that are not UTF-8 hash like the replacement character.
  EXPECT_EQ(library_path_hash("/srv/\xFF"), library_path_hash("/srv/\xEF\xBF\xBD"));
}

TEST(StorageLayout, PathsOfTheFolders) {
  TempDir tmp;
  FakeFolders folders(tmp.path());
  EXPECT_EQ(*storage_dir(folders), tmp.path() / "app-data" / "storage");
  EXPECT_EQ(*project_images_dir("/root", kGuide), fs::path("/root/projects") / kGuide / "images");
  EXPECT_EQ(branding_dir("/root"), fs::path("/root/branding"));
  EXPECT_EQ(preset_templates_dir("/root"), fs::path("/root/branding/export_preset_templates"));

  std::string hashed = "13124499201589208814";
  EXPECT_EQ(*working_db_path(folders, "C:\\Team", kGuide),
            tmp.path() / "state" / ("tesmora_working_" + hashed) / (std::string(kGuide) + ".db"));
  EXPECT_EQ(*library_cache_db_path(folders, "C:\\Team"),
            tmp.path() / "cache" / ("tesmora_library_cache_" + hashed) / "library.db");
}

TEST(StorageLayout, StorageDirReportsAnUnknownDataFolder) {
  TempDir tmp;
  FakeFolders folders(tmp.path());
  folders.fail_app_data("HOME is not set");
  auto dir = storage_dir(folders);
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error(), "Could not determine application data directory: HOME is not set");
}

TEST(StorageLayout, IdsThatCouldLeaveTheirFolderAreRefused) {
  TempDir tmp;
  FakeFolders folders(tmp.path());
  for (const auto& id : unsafe_ids()) {
    auto images = project_images_dir(tmp.path(), id);
    ASSERT_FALSE(images.ok()) << id;
    EXPECT_EQ(images.error(), "Invalid identifier format.");
    EXPECT_EQ(ensure_project_images_dir(tmp.path(), id).error(), "Invalid identifier format.") << id;
    EXPECT_EQ(working_db_path(folders, "/team", id).error(), "Invalid identifier format.") << id;
  }
  // A refused id must leave nothing behind, not even the projects parent folder.
  EXPECT_FALSE(fs::exists(tmp.path() / "projects"));
}

TEST(StorageLayout, EnsureCreatesFoldersAndAcceptsWhatExists) {
  TempDir tmp;
  ASSERT_TRUE(ensure_project_images_dir(tmp.path(), kGuide).ok());
  EXPECT_TRUE(fs::is_directory(*project_images_dir(tmp.path(), kGuide)));
  ASSERT_TRUE(ensure_branding_dir(tmp.path()).ok());
  EXPECT_TRUE(fs::is_directory(tmp.path() / "branding"));

  ASSERT_TRUE(ensure_preset_templates_dir(tmp.path()).ok());
  write_file(preset_templates_dir(tmp.path()) / "Tesmora.png", "png");
  // A second call must leave the existing folder and its file alone.
  ASSERT_TRUE(ensure_preset_templates_dir(tmp.path()).ok());
  EXPECT_TRUE(fs::exists(preset_templates_dir(tmp.path()) / "Tesmora.png"));

  // A plain file where the folder belongs counts as present; the write after fails.
  TempDir other;
  fs::create_directories(other.path() / "projects" / kGuide);
  write_file(other.path() / "projects" / kGuide / "images", "x");
  EXPECT_TRUE(ensure_project_images_dir(other.path(), kGuide).ok());
  EXPECT_TRUE(fs::is_regular_file(other.path() / "projects" / kGuide / "images"));
}

TEST(StorageLayout, EnsureReportsTheSystemTextAndTheFolder) {
  TempDir tmp;
  const fs::path root = tmp.path() / "root";
  // With a plain file at the root, making a folder below it fails with ENOTDIR; the message still
  // names the full folder that was wanted.
  write_file(root, "a file, not a folder");
  auto status = ensure_preset_templates_dir(root);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Cannot create folder " + (root / "branding" / "export_preset_templates").string() + ": " +
                                std::strerror(ENOTDIR));
  EXPECT_EQ(ensure_branding_dir(root).error(),
            "Cannot create folder " + (root / "branding").string() + ": " + std::strerror(ENOTDIR));
}

TEST(HasSqliteHeader, LooksAtTheFirstSixteenBytes) {
  TempDir tmp;
  // The text is 15 characters and the zero byte is the sixteenth, so the length is given to keep
  // it. The no-zero case has an x in that place and is refused.
  std::string header("SQLite format 3\0", 16);
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
  } cases[] = {
      {"empty", "", false},
      {"fifteen", header.substr(0, 15), false},
      {"no-zero", "SQLite format 3x and more", false},
      {"exact", header, true},
      {"longer", header + "anything at all", true},
  };
  for (const auto& c : cases) {
    write_file(tmp / c.name, c.bytes);
    EXPECT_EQ(has_sqlite_header(tmp / c.name), c.expected) << c.name;
  }
  EXPECT_FALSE(has_sqlite_header(tmp / "missing"));
  // A folder gives false, like a missing file.
  EXPECT_FALSE(has_sqlite_header(tmp.path()));

  sqlite3* db = nullptr;
  fs::path real = tmp / "real.db";
  ASSERT_EQ(sqlite3_open(real.c_str(), &db), SQLITE_OK);
  // SQLite writes nothing to a new file until the first change, so a table is created to get a
  // real header.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_TRUE(has_sqlite_header(real));
}

// An unlink that fails with `errors` in turn, then succeeds; records the waits.
struct ScriptedRemove {
  std::vector<int> errors;
  int calls = 0;
  std::vector<std::chrono::milliseconds> waits;

  // The functions hold the this pointer, so the object must outlive them and stay where it is.
  RemoveOps ops() {
    return RemoveOps{[this](const fs::path&) {
                       int i = calls++;
                       if (i < static_cast<int>(errors.size()))
                         return std::error_code(errors[i], std::system_category());
                       return std::error_code();
                     },
                     [this](std::chrono::milliseconds d) { waits.push_back(d); }};
  }
};

// The nth wait is n times 25 ms, so schedule(3) gives 25, 50 and 75 ms.
std::vector<std::chrono::milliseconds> schedule(int n) {
  std::vector<std::chrono::milliseconds> out;
  for (int i = 1; i <= n; ++i) out.push_back(25ms * i);
  return out;
}

// EBUSY and ETXTBSY are tried again; EACCES and EPERM end the loop at once. At most 12 attempts
// are made: after eleven busy results the twelfth call can still succeed, while a twelfth busy
// result is returned as the error. That full run asks for 11 waits, 25 ms up to 275 ms, 1650 ms in
// all.
TEST(RemoveFileWithRetry, RetriesWhileBusyOnTheFixedSchedule) {
  TempDir tmp;
  write_file(tmp / "copy.db", "x");
  struct Case {
    std::vector<int> errors;
    bool ok;
    int calls;
    std::string error;
  } cases[] = {
      {{}, true, 1, ""},
      {{EBUSY}, true, 2, ""},
      {{EBUSY, ETXTBSY, EBUSY}, true, 4, ""},
      {std::vector<int>(11, EBUSY), true, 12, ""},
      {std::vector<int>(12, EBUSY), false, 12, std::strerror(EBUSY)},
      {{EACCES}, false, 1, std::strerror(EACCES)},
      {{EBUSY, EPERM}, false, 2, std::strerror(EPERM)},
  };
  for (const auto& c : cases) {
    ScriptedRemove remove{c.errors};
    auto status = remove_file_with_retry(tmp / "copy.db", remove.ops());
    EXPECT_EQ(status.ok(), c.ok) << c.errors.size();
    if (!c.ok) {
      EXPECT_EQ(status.error(), c.error);
    }
    EXPECT_EQ(remove.calls, c.calls);
    // Waits fall between attempts, so there is one fewer than calls and none after the last
    // failure.
    EXPECT_EQ(remove.waits, schedule(c.calls - 1));
  }
  EXPECT_TRUE(fs::exists(tmp / "copy.db"));  // only the scripted unlink ran
}

TEST(RemoveFileWithRetry, MissingFileSucceedsAtOnceAndRealFileGoes) {
  TempDir tmp;
  // Would fail with EACCES if called, so success with zero calls shows that the missing file is
  // noticed first.
  ScriptedRemove remove{{EACCES}};
  EXPECT_TRUE(remove_file_with_retry(tmp / "missing.db", remove.ops()).ok());
  EXPECT_EQ(remove.calls, 0);

  write_file(tmp / "copy.db", "x");
  EXPECT_TRUE(remove_file_with_retry(tmp / "copy.db").ok());
  EXPECT_FALSE(fs::exists(tmp / "copy.db"));
}

// The part before the first colon must equal the library exactly, case included, so ab:3 and A:5
// are not taken for a. What follows is the id as it stands: b:a:4 gives a:4, and a: gives an empty
// id.
TEST(OpenWorkingCopyIds, TakesTheKeysOfOneLibrary) {
  std::vector<std::string> keys{"a:1", "a:2", "ab:3", "b:a:4", "A:5", "a:"};
  EXPECT_EQ(open_working_copy_ids(keys, "a"), (std::set<std::string>{"1", "2", ""}));
  EXPECT_EQ(open_working_copy_ids(keys, "b"), (std::set<std::string>{"a:4"}));
  EXPECT_TRUE(open_working_copy_ids({}, "a").empty());
}

}  // namespace
}  // namespace tesmora::db
